#include "api/document/document_calls.h"

namespace engine {

// Placeholders until the document path lands.
int32_t OcrRecogDocument(const BITMAPPTR*, uint32_t, int16_t* out, int32_t, OcrProgressCallback, void*) {
    if (out != nullptr) out[0] = 0;
    return -1;
}

int32_t OcrRecogContextModel(const uint8_t*, int32_t, int32_t, int32_t, uint32_t, int16_t* out, int32_t,
                             OcrProgressCallback, void*) {
    if (out != nullptr) out[0] = 0;
    return -1;
}

}  // namespace engine
