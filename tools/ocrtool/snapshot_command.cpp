// ocrtool snapshot IMAGE [--angle DEGREES] --lang CODE [--resources DIR]:
// reads a snapshot picture (a .bmp or .jpg file) whose text is turned by
// DEGREES (0, 90, 180 or 270; turning the picture clockwise by them sets it
// upright) and prints one line per text line, with its box in the upright
// picture: TEXT<tab>LEFT TOP RIGHT BOTTOM.

#include <cstdio>
#include <string>
#include <vector>

#include "api/engine_state.h"
#include "api/line/phrase_records.h"
#include "api/snapshot_calls.h"
#include "base/engine_status.h"
#include "command_support.h"
#include "commands.h"
#include "image_file.h"

namespace ocrtool {
namespace {

constexpr int32_t kSnapshotRecords = 8192;

}  // namespace

int RunSnapshot(const Arguments& arguments) {
    std::string resources;
    std::vector<std::string> positional;
    uint32_t mask = 0;
    int angle = 0;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--lang" && i + 1 < arguments.size()) {
            if (!ParseMask(arguments[++i], &mask)) {
                std::fprintf(stderr, "ocrtool snapshot: bad language code '%s'\n", arguments[i].c_str());
                return 2;
            }
        } else if (arguments[i] == "--angle" && i + 1 < arguments.size()) {
            const std::string& a = arguments[++i];
            if (a != "0" && a != "90" && a != "180" && a != "270") {
                std::fprintf(stderr, "ocrtool snapshot: the angle is 0, 90, 180 or 270\n");
                return 2;
            }
            angle = std::stoi(a);
        } else if (arguments[i] == "--resources" && i + 1 < arguments.size()) {
            resources = arguments[++i];
        } else {
            positional.push_back(arguments[i]);
        }
    }
    if (positional.size() != 1 || mask == 0) {
        std::fprintf(stderr, "usage: ocrtool snapshot IMAGE [--angle DEGREES] --lang CODE [--resources DIR]\n");
        return 2;
    }
    if (!LanguageIsBuilt("snapshot", mask)) return 2;
    resources = ResourceFolder(resources);
    engine::OcrSetResourcePath(resources.c_str());

    std::vector<engine::CharCandidate> records(kSnapshotRecords);
    // Snapshot input (kind 2), the whole picture.
    const int32_t status = engine::OcrRecogSnapshotFile(positional[0].c_str(), static_cast<int16_t>(angle), -1, -1, -1,
                                                        -1, 0, mask | 2u << 20, records.data(), kSnapshotRecords);
    if (status == engine::kStatusNotFound || status == engine::kStatusNoResult) {
        std::fprintf(stderr, "ocrtool snapshot: no text found\n");
        return 1;
    }
    if (status < 0) {
        // The call reads the file itself and tells only that it failed: a
        // file the image reader refuses is named by the reader's reason.
        std::vector<uint8_t> picture;
        std::string error;
        if (!LoadPackedImage24(positional[0], &picture, &error)) {
            std::fprintf(stderr, "ocrtool snapshot: %s\n", error.c_str());
        } else {
            std::fprintf(stderr, "ocrtool snapshot: %s (%d)\n", engine::StatusText(status), status);
        }
        return 2;
    }
    std::vector<uint16_t> text;
    for (const engine::CharCandidate& r : records) {
        if (r.count != engine::kCandidateLineEnd && r.count != engine::kCandidateListEnd) {
            text.push_back(r.codes[0]);
            continue;
        }
        text.push_back(0);
        std::printf("%s\t%d %d %d %d\n", ToUtf8(text.data()).c_str(), r.left, r.top, r.right, r.bottom);
        text.clear();
        if (r.count == engine::kCandidateListEnd) break;
    }
    return 0;
}

}  // namespace ocrtool
