#include "api/line/cjk_line_finder.h"

#include "layout/cjk/cjk_lines.h"
#include "layout/text_lines.h"

namespace engine {

// Pages in Chinese, Japanese and Korean get their lines from the CJK page
// layout unless a caller installs another finder. Installed once, whichever
// static initialiser asks first.
bool CjkLineFinderInstalled() {
    static const bool installed = [] {
        SetFindTextLinesCJK(&cjk::FindTextLinesCJK);
        return true;
    }();
    return installed;
}

namespace {
[[maybe_unused]] const bool kCjkLineFinderInstalled = CjkLineFinderInstalled();
}  // namespace

}  // namespace engine
