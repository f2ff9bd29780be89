#pragma once

#include <QString>
#include <QStringList>

// Fixtures of the voice tests, made at test time.
namespace voicetest {

// A spoken note (espeak-ng) padded with silence to the given length, as WAV.
bool MakeVoiceNote(const QString& path, double seconds);
// Runs a program with arguments; true when it exits with 0.
bool Run(const QString& program, const QStringList& arguments);

}  // namespace voicetest
