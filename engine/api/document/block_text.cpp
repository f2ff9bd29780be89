#include "api/document/block_text.h"

namespace engine {

int32_t AssembleBlockText(uint32_t /*modeMask*/, CharCandidate* /*list*/, int32_t /*capacity*/) {
    return 0;
}

}  // namespace engine
