// render_line OUT.bmp TEXT: writes TEXT as one line in DejaVu Sans, 40
// pixels to the em, as a grey BMP file.
#include <cstdio>
#include <exception>

#include "testkit/bmp_writer.h"
#include "testkit/text_render.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_line OUT.bmp TEXT\n");
        return 2;
    }
    const std::filesystem::path font = testkit::FindFont("DejaVuSans.ttf");
    if (font.empty()) {
        std::fprintf(stderr, "render_line: DejaVuSans.ttf is not installed (fonts-dejavu-core)\n");
        return 1;
    }
    try {
        testkit::RenderOptions options;
        options.pixelSize = 40;
        options.margin = 20;
        testkit::WriteBmp(argv[1], testkit::RenderText(font, argv[2], options).grey);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "render_line: %s\n", error.what());
        return 1;
    }
    return 0;
}
