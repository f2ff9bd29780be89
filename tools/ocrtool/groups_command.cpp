// ocrtool groups IMAGE --lang CODE [--resources DIR] [--dump DIR]: lays the
// page out into text groups with the engine's debug driver and reads each
// group with the group call, printing the group's box and then the text of
// its lines; with --dump each group's work image is written as a BMP file
// into DIR as well. A bare language code lays the page out automatically,
// as the document call does, and reads each group in its own flow; a code
// with flow bits lays out and reads in that flow. A language whose line
// module is not built is laid out all the same: its groups are printed, not
// read.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/document/debug_drivers.h"
#include "api/engine_state.h"
#include "api/line/line_driver.h"
#include "api/line/phrase_records.h"
#include "api/mode_mask.h"
#include "base/engine_status.h"
#include "command_support.h"
#include "commands.h"
#include "image_file.h"
#include "layout/da_analysis.h"

namespace ocrtool {
namespace {

constexpr int32_t kGroupCandidates = 8192;

// The lines of a candidate list as UTF-8, one string a line.
std::vector<std::string> LinesOf(const std::vector<engine::CharCandidate>& list) {
    std::vector<std::string> lines;
    std::vector<uint16_t> text;
    for (const engine::CharCandidate& c : list) {
        if (c.count == engine::kCandidateLineEnd || c.count == engine::kCandidateListEnd) {
            text.push_back(0);
            lines.push_back(ToUtf8(text.data()));
            text.clear();
            if (c.count == engine::kCandidateListEnd) break;
        } else if (c.count > 0) {
            text.push_back(c.codes[0]);
        }
    }
    return lines;
}

// The code as given: a bare language code keeps no flow bits, so that the
// page is laid out as the document call lays it out (automatically) and
// each group is read in its own flow.
bool ParseLayoutCode(const std::string& text, uint32_t* mask) {
    if (!ParseMask(text, mask)) return false;
    if (std::strtoul(text.c_str(), nullptr, 0) <= engine::kModeLanguageMask) *mask &= engine::kModeLanguageMask;
    return true;
}

}  // namespace

int RunGroups(const Arguments& arguments) {
    // --dump DIR is this command's own; the rest are the common image arguments.
    Arguments rest;
    std::string dumpDirectory;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--dump" && i + 1 < arguments.size()) {
            dumpDirectory = arguments[++i];
        } else {
            rest.push_back(arguments[i]);
        }
    }
    std::string path, resources;
    uint32_t mask = 0;
    if (!ParseImageArguments(rest, "groups", ParseLayoutCode, &path, &mask, &resources)) return 2;
    const char* missing = engine::MissingLineModule(static_cast<int16_t>(mask & engine::kModeLanguageMask));
    if (missing != nullptr)
        std::fprintf(stderr, "ocrtool groups: the %s module is not built: the groups are laid out, not read\n",
                     missing);
    engine::OcrSetResourcePath(resources.c_str());

    std::vector<uint8_t> picture;
    std::string error;
    if (!LoadPackedImage24(path, &picture, &error)) {
        std::fprintf(stderr, "ocrtool groups: %s\n", error.c_str());
        return 2;
    }
    const engine::tagBITMAPINFOHEADER* header = engine::BitmapHeaderInBlock(picture.data());
    const int width = header->biWidth, height = header->biHeight;
    const uint8_t* pixels = picture.data() + engine::kBitmapHeaderSize;

    engine::DaResult layout{};
    int32_t analysed = 0;
    {
        const StdoutToStderr quiet;
        analysed = engine::LayOutPageGroups(width, height, 24, pixels, mask, &layout);
    }
    if (analysed != 0) {
        std::fprintf(stderr, "ocrtool groups: the layout analysis failed: %s (%d)\n", engine::StatusText(analysed),
                     analysed);
        return 2;
    }

    int status = 1;
    std::vector<engine::CharCandidate> list(kGroupCandidates);
    for (int16_t g = 0; g < layout.groupCount; ++g) {
        const engine::DaGroupRecord& group = layout.groups[g];
        std::printf("group %d,%d,%d,%d\n", group.left, group.top, group.right, group.bottom);
        if (!dumpDirectory.empty()) {
            const int32_t dumped =
                engine::DumpGroupImage(width, height, 24, pixels, 0, &group, layout.masks, dumpDirectory.c_str());
            if (dumped != 0) {
                std::fprintf(stderr, "ocrtool groups: group %d not written into '%s': %s (%d)\n", g,
                             dumpDirectory.c_str(), engine::StatusText(dumped), dumped);
                status = 2;
            }
        }
        if (missing != nullptr) {
            if (status == 1) status = 0;
            continue;
        }
        // A group of a page laid out automatically is read in its own flow.
        const uint32_t readMask = (mask & (engine::kModeLandscape | engine::kModePortrait)) != 0
                                      ? mask
                                      : mask | (group.vertical != 0 ? engine::kModePortrait : engine::kModeLandscape);
        const int32_t read = engine::RecogGroupCandidates(width, height, 24, pixels, 0, readMask, list.data(),
                                                          kGroupCandidates, &group, layout.masks);
        if (read != 0) {
            std::fprintf(stderr, "ocrtool groups: group %d not read: %s (%d)\n", g, engine::StatusText(read), read);
            continue;
        }
        for (const std::string& line : LinesOf(list)) std::printf("%s\n", line.c_str());
        if (status == 1) status = 0;
    }
    engine::DaFreeData(&layout);
    return status;
}

}  // namespace ocrtool
