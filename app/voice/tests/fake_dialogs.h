/*
 * Replaces the user in dialog tests: the preset fields are returned as the answers, and what the
 * code under test showed or asked for is kept for checking afterwards.
 */
#pragma once

#include "app/voice/voice_input_dialogs.h"

#include <QStringList>

using namespace skl::app;

// Dialogs answered from a script; alerts are recorded.
struct FakeDialogs : VoiceInputDialogs {
    QString fileToOpen;
    bool answerOk = true;
    QString savePath;
    QStringList alerts;  // "message|informative"
    // Holds the latest call's list, since each openFile overwrites it, while alerts accumulate.
    QStringList openedExtensions;

    QString openFile(QWidget*, const QString&, const QStringList& extensions, QWidget*) override {
        openedExtensions = extensions;
        return fileToOpen;
    }
    bool askWithAccessory(QWidget*, const QString&, QWidget*) override { return answerOk; }
    void alert(QWidget*, const QString& message, const QString& informative) override {
        alerts << message + "|" + informative;
    }
    QString saveFile(QWidget*, const QString&) override { return savePath; }
};
