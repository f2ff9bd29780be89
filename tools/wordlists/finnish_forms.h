#pragma once

#include <functional>
#include <string>
#include <vector>

// Finnish inflected forms for the word list. Debian has no Finnish word list,
// only the headwords of a Finnish-English dictionary; running text is mostly
// inflected forms ("järven", "lähtee", "kauniita"). The builder makes likely
// forms of every headword from the common case, number, person and tense
// endings and keeps those a Finnish spell checker accepts.
namespace wordlists {

// True when the endings of `word` take back vowels (a, o, u): its last
// vowel of a, o, u, ä, ö, y is a back one. A word of e and i alone takes
// front vowels ("tie" -> "tiellä").
bool FinnishBackVowels(const std::u16string& word);

// `ending` written with back vowels (a, o, u), turned to front ones (ä, ö, y)
// where `back` is false.
std::u16string FinnishHarmonised(const std::u16string& ending, bool back);

// `stem` and its other consonant grades: the consonants before its last
// vowels weakened ("kauppa" -> "kaupa", "lähte" -> "lähde", "kenkä" ->
// "kengä") and strengthened ("rakkaa" from "rakaa", "tehtaa" from "tehdaa").
// Rules of both kinds apply wherever they fit: the spell checker picks.
std::vector<std::u16string> FinnishGrades(const std::u16string& stem);

// The candidate forms of a headword as noun or adjective and,
// where it has the shape of an infinitive, as verb; many are not words. The
// headword itself is not among them.
std::vector<std::u16string> FinnishCandidateForms(const std::u16string& headword);

// The forms of `headwords` (words of Finnish letters, lower case but for a
// name's first letter; others are passed over) that `accepted` takes, each once, in no set order; `accepted`
// is called once per distinct candidate. `threads` workers call their own
// copy made by `makeChecker`.
using FinnishChecker = std::function<bool(const std::u16string&)>;
std::vector<std::u16string> AcceptedFinnishForms(const std::vector<std::u16string>& headwords,
                                                 const std::function<FinnishChecker()>& makeChecker, unsigned threads);

}  // namespace wordlists
