// ocrtool version: prints the engine's version text.
// ocrtool languages: lists the recognition languages, one
// "key<TAB>mode mask" line each, sorted by key.

#include <cstdio>

#include "api/engine_state.h"
#include "api/facade/qx_ocr_controller.h"
#include "commands.h"

namespace ocrtool {

int RunVersion(const Arguments& arguments) {
    if (!arguments.empty()) {
        std::fprintf(stderr, "usage: ocrtool version\n");
        return 2;
    }
    char version[engine::kOcrVersionSize];
    engine::OcrGetVersion(version);
    std::printf("%s\n", version);
    return 0;
}

int RunLanguages(const Arguments& arguments) {
    if (!arguments.empty()) {
        std::fprintf(stderr, "usage: ocrtool languages\n");
        return 2;
    }
    using Controller = engine::QXOCRController;
    const auto& table = Controller::sharedInstance().dictionaryOfAvailableOCRLanguages();
    for (const auto& key : Controller::arrayOfAvailableOCRLanguages()) {
        std::printf("%s\t0x%X\n", key.c_str(), table.at(key));
    }
    return 0;
}

}  // namespace ocrtool
