#pragma once

// The line-finding call's CJK seam answered by the CJK page layout
// (layout/cjk/cjk_lines.h), installed when the engine's interface is loaded.
namespace engine {

// True once the CJK page layout is installed.
bool CjkLineFinderInstalled();

}  // namespace engine
