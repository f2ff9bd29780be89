/*
 * Turns a clean drawing of a barcode symbol into a simulated grey photograph, and paints pictures
 * that hold no symbol at all. The entry functions fill a Scene and build a flat label on which 255
 * stands for paper and 0 for ink; Render then views that label through the scene's geometry,
 * light, blur and noise. Glare and JPEG loss go onto the finished photo, after Render. The random
 * choices come from one PhotoRandom passed along by reference, so adding, dropping or moving a
 * draw changes the ones after it.
 */
#include "barcode_photos.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace barcode_bench {
namespace {

using testkit::GreyImage;

// Scales are written as output pixels per module divided by this, so 3 pixels per module gives a
// Scene::scale of 3 / 6 = 0.5. It has to match the size at which the symbol was drawn, or quiet
// zones and scales come out wrong.
constexpr double kDrawn = 6.0;  // pixels per module of the symbol drawing

GreyImage Blank(int width, int height, uint8_t value) {
    GreyImage image;
    image.width = width;
    image.height = height;
    // Rows are stored one after another without padding, and the pixel loops here index by y *
    // width + x. The cast comes before the multiplication so that the product is formed in size_t.
    image.pixels.assign(static_cast<size_t>(width) * height, value);
    return image;
}

double Sample(const GreyImage& in, double x, double y) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    auto at = [&](int xx, int yy) {
        xx = std::clamp(xx, 0, in.width - 1);
        yy = std::clamp(yy, 0, in.height - 1);
        return static_cast<double>(in.at(xx, yy));
    };
    return at(x0, y0) * (1 - fx) * (1 - fy) + at(x0 + 1, y0) * fx * (1 - fy) + at(x0, y0 + 1) * (1 - fx) * fy +
           at(x0 + 1, y0 + 1) * fx * fy;
}

// The ink of a zint drawing inside a white quiet zone of `quiet` modules
// across and `above` modules down.
GreyImage WithQuietZone(const GreyImage& symbol, double quiet, double above) {
    // The bounds start inverted, so the first dark pixel sets all four of them. If nothing is
    // darker than 128, right stays -1 and the symbol comes back unchanged, without a margin.
    int left = symbol.width, right = -1, top = symbol.height, bottom = -1;
    for (int y = 0; y < symbol.height; ++y)
        for (int x = 0; x < symbol.width; ++x)
            if (symbol.at(x, y) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < left) return symbol;
    // The margin is measured from the outermost ink, so white already around the drawing doesn't
    // add to it. With ink 600 pixels wide and 10 modules of quiet zone, the result is 600 + 2 * 60
    // = 720 pixels wide.
    const int mx = static_cast<int>(quiet * kDrawn), my = static_cast<int>(above * kDrawn);
    GreyImage out = Blank(right - left + 1 + 2 * mx, bottom - top + 1 + 2 * my, 255);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            out.pixels[static_cast<size_t>(y - top + my) * out.width + (x - left + mx)] = symbol.at(x, y);
    return out;
}

// Pastes `part` into `into` with its top left corner at (x, y); light
// pixels of the part are left out.
void Paste(GreyImage& into, const GreyImage& part, int x, int y) {
    for (int py = 0; py < part.height; ++py)
        for (int px = 0; px < part.width; ++px) {
            const int tx = x + px, ty = y + py;
            // Parts may hang over any edge; what falls outside is dropped. Callers rely on this
            // for phrases longer than the page and for a side word taller than the bars.
            if (tx < 0 || ty < 0 || tx >= into.width || ty >= into.height) continue;
            uint8_t& target = into.pixels[static_cast<size_t>(ty) * into.width + tx];
            // The darker value wins, so a white box around one text never wipes out ink pasted
            // earlier.
            target = std::min(target, part.at(px, py));
        }
}

GreyImage TextLine(const std::filesystem::path& font, const std::string& text, int pixelSize) {
    testkit::RenderOptions options;
    options.pixelSize = pixelSize;
    // No margin of its own, so the spacing is left to the layout code that pastes the line.
    options.margin = 0;
    return testkit::RenderText(font, text, options).grey;
}

// The callers take the count from sizeof, so entries can be added freely, but a new count can
// change which phrases a given seed picks.
const char* const kWords[] = {
    "Organic whole milk 3.8%",
    "Best before 12.2026",
    "Net wt 500 g",
    "Art. no. 4711-23",
    "Keep refrigerated",
    "Price 2,49 EUR",
    "Made in Portugal",
    "Lot 23A7",
    "Serial 0019 4432",
    "Handle with care",
    "Ingredients: wheat flour, water, salt, yeast",
    "Store in a cool dry place",
    "Batch 7 of 12",
};

struct Scene {
    double scale = 0.5;  // output pixels per drawing pixel at the label's centre
    double degrees = 0;  // the label turned in the picture
    enum Geometry { kFlat, kPerspective, kCylinder } geometry = kFlat;
    double theta = 0;     // perspective: the plane's turn (radians, signed)
    double distance = 3;  // perspective: the eye's distance in label half widths
    double arc = 0.8;     // cylinder: half the arc the label covers (radians)
    // Grey levels from 0 to 255. Render maps the label's 0 to ink and 255 to paper, so contrast is
    // set here and not in the drawing.
    int paper = 230, ink = 30, background = 120;
    double lightSlope = 0;  // brightness falls by this much across the picture
    // Used only while discRadius is 0; a disc replaces the Gaussian spot and is not added to it.
    double blurSigma = 0.45;
    double discRadius = 0;  // defocus, in output pixels
    double noise = 3;
};

// Samples the label through the scene's camera: three by three points per
// output pixel, then light falloff, optics and sensor noise.
GreyImage Render(const GreyImage& label, const Scene& scene, PhotoRandom& random) {
    const double s = scene.scale;
    const double lw = label.width * s, lh = label.height * s;
    const double a = scene.degrees * M_PI / 180.0, ca = std::cos(a), sa = std::sin(a);
    // The box that holds the turned label. A label of 300 by 100 turned by 90 degrees needs about
    // 100 by 300, so the picture's shape follows the turn.
    const double boxW = std::fabs(lw * ca) + std::fabs(lh * sa), boxH = std::fabs(lw * sa) + std::fabs(lh * ca);
    const int margin = static_cast<int>(0.12 * std::max(boxW, boxH)) + 24;
    const int width = static_cast<int>(boxW) + 2 * margin, height = static_cast<int>(boxH) + 2 * margin;
    // The centre moves by at most half the margin, so a flat label keeps at least about half the
    // margin on each side. With a 300 pixel box the margin is 36 + 24 = 60 and the shift at most
    // 30.
    const double cx = width / 2.0 + random.Uniform(-margin / 2.0, margin / 2.0);
    const double cy = height / 2.0 + random.Uniform(-margin / 2.0, margin / 2.0);
    const double half = lw / 2.0;
    GreyImage out = Blank(width, height, 0);
    // The light is kept in doubles until blur and noise are done, so rounding to bytes happens
    // once, at the end.
    std::vector<double> values(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double sum = 0;
            for (int sy = 0; sy < 3; ++sy)
                for (int sx = 0; sx < 3; ++sx) {
                    const double xc = x + (sx + 0.5) / 3.0 - cx, yc = y + (sy + 0.5) / 3.0 - cy;
                    // Works backwards from output to label, so the turn is undone here. At 90
                    // degrees xr = yc and yr = -xc: going down the picture runs along the label
                    // from left to right.
                    const double xr = ca * xc + sa * yc, yr = -sa * xc + ca * yc;
                    double u = xr, v = yr, shade = 1.0;
                    bool inside = true;
                    if (scene.geometry == Scene::kPerspective) {
                        // From here on, u and v are the place on the label's plane seen at (xr,
                        // yr), still in output pixels. A plane point at u lies at depth d + u *
                        // sin(theta) and appears at xr = d * u * cos(theta) / depth; solving that
                        // for u gives the formula below. At 20 degrees and distance 3, xr = half
                        // gives u of about 1.21 * half, so the label's far edge is already passed
                        // there.
                        const double d = scene.distance * half;
                        const double denominator = d * std::cos(scene.theta) - xr * std::sin(scene.theta);
                        // Rays nearly parallel to the plane, or meeting it behind the eye, have a
                        // denominator near or below zero, where u would blow up or flip sign.
                        // Those points show background.
                        inside = denominator > 0.1 * d;
                        if (inside) {
                            u = xr * d / denominator;
                            v = yr * (u * std::sin(scene.theta) + d) / d;
                        }
                    } else if (scene.geometry == Scene::kCylinder) {
                        // The radius that makes the label's half width span `arc` radians. With
                        // arc = 0.8, r = 1.25 * half and the label's edge appears at r * sin(0.8),
                        // about 0.9 * half, so modules look narrower towards the sides.
                        const double r = half / scene.arc;
                        // Keeps the argument of asin between -1 and 1; beyond r the view misses
                        // the cylinder.
                        inside = std::fabs(xr) < r;
                        if (inside) {
                            u = r * std::asin(xr / r);
                            shade = 0.55 + 0.45 * std::cos(u / r);
                        }
                    }
                    const double lx = u / s + label.width / 2.0, ly = v / s + label.height / 2.0;
                    // The background gets a slow wave of 25 grey levels either way, so it is not
                    // one flat tone. Points off the label keep this value.
                    double value = scene.background + 25.0 * std::sin(0.013 * x + 0.021 * y);
                    if (inside && lx >= 0 && ly >= 0 && lx < label.width && ly < label.height)
                        value = shade * (scene.ink + (scene.paper - scene.ink) * Sample(label, lx, ly) / 255.0);
                    sum += value;
                }
            // The falloff runs from left to right: a slope of 0.25 leaves the left edge as it is
            // and darkens the right edge by nearly a quarter, label and background alike.
            values[static_cast<size_t>(y) * width + x] = sum / 9.0 * (1.0 - scene.lightSlope * x / width);
        }
    // Optics: a Gaussian spot, or a disc when out of focus.
    std::vector<double> kernel;
    int radius = 0;
    if (scene.discRadius > 0) {
        radius = static_cast<int>(std::ceil(scene.discRadius));
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                // Coverage of the disc by the pixel, from 4 x 4 points.
                int covered = 0;
                for (int k = 0; k < 16; ++k) {
                    const double px = dx + (k % 4 + 0.5) / 4 - 0.5, py = dy + (k / 4 + 0.5) / 4 - 0.5;
                    // Soft weights let the blur grow smoothly with the radius instead of jumping
                    // by whole pixels. For a radius of 2.1, the pixel two to the right of the
                    // centre has 8 of its 16 points inside and weighs 0.5.
                    covered += px * px + py * py <= scene.discRadius * scene.discRadius;
                }
                kernel.push_back(covered / 16.0);
            }
    } else {
        // Three sigmas hold nearly all of the spot: 0.45 gives ceil(1.35) = 2, a 5 by 5 kernel.
        radius = static_cast<int>(std::ceil(3 * scene.blurSigma));
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                kernel.push_back(std::exp(-(dx * dx + dy * dy) / (2 * scene.blurSigma * scene.blurSigma)));
    }
    double kernelSum = 0;
    // The weights are not normalised when built, so the blur divides by their sum; otherwise flat
    // areas would change brightness.
    for (double k : kernel) kernelSum += k;
    const int side = 2 * radius + 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double sum = 0;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    // Past the border the edge pixel is repeated, which keeps the picture's rim
                    // from darkening.
                    const int xx = std::clamp(x + dx, 0, width - 1), yy = std::clamp(y + dy, 0, height - 1);
                    sum += kernel[static_cast<size_t>(dy + radius) * side + dx + radius] *
                           values[static_cast<size_t>(yy) * width + xx];
                }
            // Sensor noise: a sum of uniforms, about Gaussian.
            double noise = 0;
            // Noise is added after the blur because it belongs to the sensor; added earlier it
            // would be smoothed away. Four uniforms from -1 to 1 have a variance of 4/3, and 0.866
            // brings the deviation back to 1, so scene.noise is the standard deviation in grey
            // levels.
            for (int k = 0; k < 4; ++k) noise += random.Uniform(-1, 1);
            const double v = sum / kernelSum + scene.noise * noise * 0.866;
            // std::lround returns long, so the limits are long too; std::clamp needs one common
            // type. The clamp stops noise from wrapping around in the byte.
            out.pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
    return out;
}

// A bright elliptic gradient over part of the picture's middle, where the
// symbol is: what light on plastic wrap does.
void AddGlare(GreyImage& image, PhotoRandom& random) {
    const double cx = image.width * random.Uniform(0.35, 0.65), cy = image.height * random.Uniform(0.35, 0.65);
    const double rx = image.width * random.Uniform(0.08, 0.18), ry = image.height * random.Uniform(0.2, 0.45);
    // Stays below 1, so the glare never quite reaches full white and the bars under it keep some
    // contrast.
    const double strength = random.Uniform(0.6, 0.85);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            const double g = strength * std::exp(-(dx * dx + dy * dy));
            uint8_t& p = image.pixels[static_cast<size_t>(y) * image.width + x];
            // Moves each pixel part of the way to white. With g = 0.8, ink of 40 becomes 212 and
            // paper of 225 becomes 249, so a contrast of 185 shrinks to 37.
            p = static_cast<uint8_t>(std::lround(p + (255 - p) * g));
        }
}

bool WritePgm(const std::filesystem::path& file, const GreyImage& image) {
    std::ofstream out(file, std::ios::binary);
    out << "P5\n" << image.width << " " << image.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
    return static_cast<bool>(out);
}

// Accepts binary PGM with one byte per pixel and nothing else. A wrong header or too few pixels
// gives an empty image, which ThroughJpeg takes as a failure.
GreyImage ReadPgm(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more could eat
    // pixels whose values happen to look like whitespace.
    in.get();
    if (magic != "P5" || width <= 0 || height <= 0 || maximum != 255) return {};
    GreyImage image = Blank(width, height, 0);
    in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
    return in ? image : GreyImage{};
}

// The picture after a JPEG round trip at quality 30 (libjpeg's tools).
GreyImage ThroughJpeg(const GreyImage& image, const std::filesystem::path& folder) {
    const auto pgm = folder / "photo.pgm", jpeg = folder / "photo.jpg", back = folder / "photo-back.pgm";
    if (!WritePgm(pgm, image)) return image;
    // The && skips djpeg when cjpeg fails and passes the failure on to std::system. For a grey
    // JPEG, djpeg -pnm writes the P5 format that ReadPgm expects.
    const std::string command = "cjpeg -quality 30 '" + pgm.string() + "' > '" + jpeg.string() + "' && djpeg -pnm '" +
                                jpeg.string() + "' > '" + back.string() + "'";
    if (std::system(command.c_str()) != 0) return image;
    const GreyImage decoded = ReadPgm(back);
    return decoded.width == image.width ? decoded : image;
}

// A product label: the symbol with lines of text above and below it and a
// word beside it on one side, a few modules from its bars.
GreyImage LabelAmongText(const GreyImage& symbol, PhotoRandom& random, const std::filesystem::path& font) {
    // Cropped to the ink with no quiet zone, so `gap` alone decides how close the side word comes:
    // 3 to 6 modules.
    const GreyImage bars = WithQuietZone(symbol, 0, 0);
    const int size = static_cast<int>(kDrawn * random.Uniform(7, 11));
    const int gap = static_cast<int>(kDrawn * random.Uniform(3, 6));
    // Each call draws a phrase of its own, so the same one may appear twice on a label. All of
    // them share one text size.
    auto word = [&]() { return TextLine(font, kWords[random.Below(sizeof kWords / sizeof kWords[0])], size); };
    const GreyImage above1 = word(), above2 = word(), below = word(), beside = word();
    const int side = static_cast<int>(kDrawn * 12);
    // The widest row decides, the bars with their side word counting as one row. The sums here
    // must cover the steps of y below, since Paste would silently cut off the rest.
    const int width = std::max({bars.width + beside.width + gap, above1.width, above2.width, below.width}) + 2 * side;
    const int height = above1.height + above2.height + bars.height + below.height + 3 * gap + 2 * side / 2;
    GreyImage label = Blank(width, height, 255);
    int y = side / 2;
    Paste(label, above1, side, y);
    y += above1.height + gap / 2;
    Paste(label, above2, side, y);
    y += above2.height + gap;
    const bool wordLeft = random.Below(2) == 0;
    // With the word on the left the bars move right by its width and the gap: 72 + 200 + 24 = 296
    // for a word 200 wide and a gap of 24. The side word is centred on the bars' height.
    const int barsX = wordLeft ? side + beside.width + gap : side;
    Paste(label, bars, barsX, y);
    Paste(label, beside, wordLeft ? side : barsX + bars.width + gap, y + (bars.height - beside.height) / 2);
    y += bars.height + gap;
    Paste(label, below, side, y);
    return label;
}

}  // namespace

GreyImage PhotographSymbol(const GreyImage& symbol, Shot shot, PhotoRandom& random, const std::filesystem::path& folder,
                           const std::filesystem::path& font) {
    Scene scene;
    // These settings are drawn for every kind of shot, before the switch. A case that wants other
    // values overwrites them afterwards.
    scene.scale = random.Uniform(2.0, 3.5) / kDrawn;
    scene.degrees = random.Uniform(-4, 4);
    scene.paper = static_cast<int>(random.Uniform(200, 245));
    scene.ink = static_cast<int>(random.Uniform(15, 60));
    scene.background = static_cast<int>(random.Uniform(60, 180));
    scene.lightSlope = random.Uniform(0, 0.25);
    scene.noise = random.Uniform(2, 5);
    // Ten modules across and three down: 60 and 18 drawing pixels.
    GreyImage label = WithQuietZone(symbol, 10, 3);
    switch (shot) {
        case Shot::kPerspective:
            scene.geometry = Scene::kPerspective;
            scene.scale = random.Uniform(2.5, 4.0) / kDrawn;
            scene.theta = (random.Below(2) ? 1 : -1) * random.Uniform(10, 30) * M_PI / 180.0;
            scene.distance = random.Uniform(2.5, 4);
            break;
        case Shot::kCylinder:
            scene.geometry = Scene::kCylinder;
            scene.scale = random.Uniform(2.5, 4.0) / kDrawn;
            scene.arc = random.Uniform(35, 60) * M_PI / 180.0;
            // Duller paper and paler ink than in the other shots, so the curved label also has
            // less contrast.
            scene.paper = static_cast<int>(random.Uniform(150, 200));
            scene.ink = static_cast<int>(random.Uniform(50, 90));
            break;
        case Shot::kDefocus: {
            const double pixelsPerModule = random.Uniform(2.0, 4.0);
            scene.scale = pixelsPerModule / kDrawn;
            // The disc is 1.2 to 1.8 modules across whatever the scale, so the light of a
            // one-module bar always spills into its neighbours.
            scene.discRadius = random.Uniform(0.6, 0.9) * pixelsPerModule;
            break;
        }
        // Added to the small tilt drawn above, so the label is never assumed to sit at an exact
        // right angle.
        case Shot::kTurned90: scene.degrees += random.Below(2) ? 90 : 270; break;
        case Shot::kTurned180: scene.degrees += 180; break;
        // Starts again from the bare symbol, since the label built above already has the wide
        // quiet zone that the text is meant to intrude on.
        case Shot::kAmongText: label = LabelAmongText(symbol, random, font); break;
        case Shot::kGlare:
        case Shot::kJpeg:
        case Shot::kNoSymbol: break;
    }
    GreyImage photo = Render(label, scene, random);
    // Both effects work on finished grey bytes, so they also act on the sensor noise.
    if (shot == Shot::kGlare) AddGlare(photo, random);
    if (shot == Shot::kJpeg) photo = ThroughJpeg(photo, folder);
    return photo;
}

// Every picture is drawn as a flat label and sent through Render, so it shows the same kind of
// tilt, blur and noise as a photo with a symbol. variant picks the motif modulo 5; 4, and negative
// values that don't divide evenly, end up with the wood grain.
GreyImage PhotographWithoutSymbol(int variant, PhotoRandom& random, const std::filesystem::path& font) {
    Scene scene;
    scene.scale = random.Uniform(0.4, 0.6);
    scene.degrees = random.Uniform(-4, 4);
    scene.paper = static_cast<int>(random.Uniform(200, 245));
    scene.ink = static_cast<int>(random.Uniform(15, 60));
    scene.background = static_cast<int>(random.Uniform(60, 180));
    scene.noise = random.Uniform(2, 5);
    GreyImage picture;
    const int size = static_cast<int>(random.Uniform(36, 60));
    auto word = [&]() { return TextLine(font, kWords[random.Below(sizeof kWords / sizeof kWords[0])], size); };
    switch (variant % 5) {
        case 0:
        case 1: {
            // A page of text; the second kind in a ruled table.
            const bool ruled = variant % 5 == 1;
            picture = Blank(1100, 900, 255);
            int y = 40;
            for (int line = 0; y < picture.height - 80; ++line) {
                Paste(picture, word(), 40, y);
                if (ruled) Paste(picture, word(), 600, y);
                y += size * 3 / 2 + (ruled ? 16 : 0);
                if (ruled)
                    for (int x = 20; x < picture.width - 20; ++x)
                        for (int t = 0; t < 3; ++t)
                            picture.pixels[static_cast<size_t>(y - 8 + t) * picture.width + x] = 0;
            }
            if (ruled)
                for (int yy = 20; yy < y; ++yy)
                    for (int x : {20, 580, picture.width - 22})
                        for (int t = 0; t < 3; ++t) picture.pixels[static_cast<size_t>(yy) * picture.width + x + t] = 0;
            break;
        }
        case 2: {
            // Blinds or a fence: regular stripes, seen at a slant.
            picture = Blank(1000, 600, 255);
            const int period = static_cast<int>(random.Uniform(10, 30));
            // Stripes have one constant period, unlike bars of varying width: a period of 20 and a
            // share of 0.5 give 10 dark and 10 light columns.
            const int dark = static_cast<int>(period * random.Uniform(0.3, 0.7));
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x)
                    if (x % period < dark) picture.pixels[static_cast<size_t>(y) * picture.width + x] = 40;
            scene.geometry = Scene::kPerspective;
            // Up to about 29 degrees either way, with the eye at Scene's default distance, so the
            // stripes get steadily narrower across the picture.
            scene.theta = random.Uniform(-0.5, 0.5);
            break;
        }
        case 3: {
            // Shapes of several greys on a gradient.
            picture = Blank(1000, 700, 255);
            // Replaces the white completely with a ramp from 150 at the left to 249 at the right,
            // which still fits in a byte.
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x)
                    picture.pixels[static_cast<size_t>(y) * picture.width + x] =
                        static_cast<uint8_t>(150 + x * 100 / 1000);
            for (int k = 0; k < 14; ++k) {
                const double cx = random.Uniform(0, 1000), cy = random.Uniform(0, 700);
                const double rx = random.Uniform(20, 160), ry = random.Uniform(20, 160);
                const uint8_t grey = static_cast<uint8_t>(random.Below(200));
                const bool ellipse = random.Below(2);
                // The box is cut to the canvas first, because centres may lie right at the edge.
                // Later shapes cover earlier ones.
                for (int y = std::max(0, static_cast<int>(cy - ry)); y < std::min(700, static_cast<int>(cy + ry)); ++y)
                    for (int x = std::max(0, static_cast<int>(cx - rx)); x < std::min(1000, static_cast<int>(cx + rx));
                         ++x) {
                        const double dx = (x - cx) / rx, dy = (y - cy) / ry;
                        if (!ellipse || dx * dx + dy * dy <= 1)
                            picture.pixels[static_cast<size_t>(y) * 1000 + x] = grey;
                    }
            }
            break;
        }
        default: {
            // Wood grain: streaks of smoothed noise, wavy down the picture.
            picture = Blank(1000, 600, 255);
            // Longer than the picture is wide, to leave room for the sideways wave: x - 30 + 100
            // to x + 30 + 100 runs from 70 to 1129.
            std::vector<double> grain(1200);
            for (double& g : grain) g = random.Uniform(0, 1);
            for (int pass = 0; pass < 3; ++pass)
                for (size_t i = 1; i + 1 < grain.size(); ++i)
                    grain[i] = (grain[i - 1] + 2 * grain[i] + grain[i + 1]) / 4;
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x) {
                    const int shifted = std::clamp(x + static_cast<int>(30 * std::sin(y * 0.01)) + 100, 0, 1199);
                    picture.pixels[static_cast<size_t>(y) * 1000 + x] =
                        static_cast<uint8_t>(std::clamp(255.0 * (grain[shifted] - 0.2) / 0.6, 0.0, 255.0));
                }
            // Replaces the drawn levels with a softer contrast.
            scene.paper = 220;
            scene.ink = 70;
            break;
        }
    }
    return Render(picture, scene, random);
}

// All settings are fixed; the seed only moves the label's centre and makes the noise, so pictures
// from different seeds stay comparable.
GreyImage ProductPhotograph(const GreyImage& symbol, uint32_t seed) {
    PhotoRandom random{seed};
    Scene scene;
    scene.geometry = Scene::kPerspective;
    scene.scale = 3.5 / kDrawn;
    scene.theta = 20 * M_PI / 180.0;
    scene.distance = 3;
    scene.degrees = 2;
    scene.paper = 225;
    scene.ink = 40;
    scene.background = 110;
    scene.lightSlope = 0.15;
    // 0.6 modules at 3.5 pixels per module, a radius of 2.1 output pixels. The first factor is the
    // blur in modules, the second must follow the scale set above.
    scene.discRadius = 0.6 * 3.5;
    return Render(WithQuietZone(symbol, 10, 3), scene, random);
}

}  // namespace barcode_bench
