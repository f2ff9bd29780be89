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
#include <vector>

namespace lineocr {

inline constexpr const char* kEvaluationFaces[] = {
    "Carlito-Regular.ttf", "OpenSans-Regular.ttf", "Lato-Regular.ttf",        "NotoSans-Regular.ttf",
    "Caladea-Regular.ttf", "LinLibertine_R.otf",   "GentiumPlus-Regular.ttf",
};
inline constexpr int kEvaluationFaceCount = static_cast<int>(std::size(kEvaluationFaces));

// The check faces: five faces of other designs (a humanist and a grotesque
// sans, an old-style serif, the TeX serif, a screen sans) that stay out of
// training, calibration and every tuning of the rules, and are looked at only
// in totals.
inline constexpr const char* kCheckFaces[] = {
    "Cabin-Regular.otf",  // fonts-cabin
    "Karla-Regular.otf",  // fonts-karla
    "Cardo104s.ttf",      // fonts-cardo
    "cmunrm.ttf",         // fonts-cmu
    "Go-Regular.ttf",     // fonts-go
};
inline constexpr int kCheckFaceCount = static_cast<int>(std::size(kCheckFaces));
// What no training or calibration face's file name may hold: the check
// faces' families, Latin Modern (the TeX serif's twin) among them.
inline constexpr const char* kCheckFamilies[] = {"Cabin", "Karla", "Cardo", "cmun", "lmroman", "lmsans", "Go-"};

// Which faces a bench reads: the evaluation faces, the check faces or both
// (evaluation faces first), or faces named by their files (a held-out set of
// one's own, to look into misreads without looking at the check faces).
enum class FaceChoice { kEvaluation, kCheck, kAll, kListed };

inline std::vector<std::string> ChosenFaces(FaceChoice choice, const std::vector<std::string>& listed = {}) {
    if (choice == FaceChoice::kListed) return listed;
    std::vector<std::string> faces;
    if (choice != FaceChoice::kCheck) faces.assign(std::begin(kEvaluationFaces), std::end(kEvaluationFaces));
    if (choice != FaceChoice::kEvaluation) faces.insert(faces.end(), std::begin(kCheckFaces), std::end(kCheckFaces));
    return faces;
}

// "evaluation", "check", "all" or a comma-separated list of face files
// ("Foo-Regular.otf,Bar.ttf", into *listed); false for anything else.
inline bool ParseFaceChoice(const std::string& name, FaceChoice* choice, std::vector<std::string>* listed) {
    if (name == "evaluation") {
        *choice = FaceChoice::kEvaluation;
    } else if (name == "check") {
        *choice = FaceChoice::kCheck;
    } else if (name == "all") {
        *choice = FaceChoice::kAll;
    } else if (name.find(".ttf") != std::string::npos || name.find(".otf") != std::string::npos) {
        *choice = FaceChoice::kListed;
        listed->clear();
        std::stringstream names(name);
        for (std::string face; std::getline(names, face, ',');)
            if (!face.empty()) listed->push_back(face);
    } else {
        return false;
    }
    return true;
}

// Whether face number `face` of a bench's faces is an evaluation face.
inline bool IsEvaluationFace(FaceChoice choice, int face) {
    return (choice == FaceChoice::kEvaluation || choice == FaceChoice::kAll) && face < kEvaluationFaceCount;
}

// The name of the faces pooled apart from the evaluation faces.
inline const char* OtherFacesLabel(FaceChoice choice) {
    return choice == FaceChoice::kListed ? "listed faces" : "check faces";
}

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
    for (const char* family : kCheckFamilies) {
        if (text.str().find(family) != std::string::npos) {
            std::fprintf(stderr, "%s, a check face's family, is named in %s: it must stay out\n", family, manifest);
            ok = false;
        }
    }
    return ok;
}

}  // namespace lineocr
