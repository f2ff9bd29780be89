#pragma once

// The evaluation faces of the English benches: sans and serif text faces
// from Debian packages that are neither training nor calibration faces of
// the English classifier (README.md beside this file).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace lineocr {

inline constexpr const char* kEvaluationFaces[] = {
    "Carlito-Regular.ttf", "OpenSans-Regular.ttf", "Lato-Regular.ttf",        "NotoSans-Regular.ttf",
    "Caladea-Regular.ttf", "LinLibertine_R.otf",   "GentiumPlus-Regular.ttf",
};
inline constexpr int kEvaluationFaceCount = static_cast<int>(std::size(kEvaluationFaces));

// The faces must stay out of the classifier's training and calibration: a
// face named in the trainer's manifest makes the measurement meaningless.
// False, with a message, when the manifest names one.
inline bool FacesHeldOut(const char* manifest) {
    std::ifstream in(manifest);
    if (!in) return true;  // a build without the tables: nothing to compare with
    std::stringstream text;
    text << in.rdbuf();
    bool ok = true;
    for (const char* face : kEvaluationFaces) {
        const std::string stem = std::filesystem::path(face).stem().string();
        if (text.str().find(stem) != std::string::npos) {
            std::fprintf(stderr, "face %s is named in %s: pick another evaluation face\n", face, manifest);
            ok = false;
        }
    }
    return ok;
}

}  // namespace lineocr
