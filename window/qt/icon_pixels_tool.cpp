// Build tool: writes the window icon's PNG files as a C++ source of raw pixels, so that the
// program does not decode them at every start.
//   lumen-icon-pixels OUTPUT.cpp ICON.png...
#include <QImage>
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp ICON.png...\n", argv[0]);
        return 64;
    }
    std::string body;
    std::string table;
    for (int i = 2; i < argc; ++i) {
        QImage image(QString::fromLocal8Bit(argv[i]));
        if (image.isNull()) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[i]);
            return 1;
        }
        const bool opaque = !image.hasAlphaChannel();
        image = image.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
        const std::string name = "size" + std::to_string(i - 2);
        body += "constexpr std::uint32_t " + name + "[] = {";
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                char word[32];
                std::snprintf(word, sizeof word, "%s0x%08xu", (x % 8 == 0) ? ",\n    " : ", ",
                              static_cast<unsigned>(row[x]));
                body += (y == 0 && x == 0) ? word + 1 : word;
            }
        }
        body += "};\n";
        table += "    {" + std::to_string(image.width()) + ", " + std::to_string(image.height()) +
                 ", " + (opaque ? "true" : "false") + ", " + name + "},\n";
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << "// Made by lumen-icon-pixels from the window icon's PNG files; do not edit.\n"
        << "#include \"window/qt/iconpixels.h\"\n\n#include <array>\n\n"
        << "namespace window::qt {\nnamespace {\n"
        << body << "constexpr std::array<IconPixels, " << (argc - 2) << "> sizes{{\n"
        << table << "}};\n"
        << "} // namespace\n\nconst std::span<const IconPixels> kIconPixels(sizes);\n\n"
        << "} // namespace window::qt\n";
    return out.good() ? 0 : 1;
}
