#pragma once

// What the process-running benches check before they start: the corpus, the
// evaluation faces, ocrtool and tesseract.

#include <string>
#include <vector>

namespace lineocr {

// The non-empty lines of a text file (a trailing CR dropped).
std::vector<std::string> ReadCorpus(const std::string& file);

// The paths of the evaluation faces, in their order; false, naming the first
// missing face on stderr, when one is not installed.
bool FindEvaluationFaces(std::vector<std::string>* paths);

// False, with a message on stderr, when ocrtool is not at `path`.
bool OcrtoolPresent(const std::string& path);

// tesseract's first --version line; empty, with a message on stderr, when it
// does not run.
std::string TesseractVersion(const std::string& tesseract);

}  // namespace lineocr
