/*
 * Loads an image bank from raw bytes through the engine's own reader, then either prints its
 * contents or checks it against an expected layout. LoadedBank owns the decoded bank for one call:
 * its constructor reads it with the GL backend swapped for the recorder, and its destructor frees
 * the lists. dumpBank lists textures, images and animations and can write each texture as a PNG.
 * verifyBank compares sizes, pixels, placements and animations with a BankLayout. Both add the
 * problems found by consistency, which checks that image rectangles and texture coordinates fit
 * their texture and that texture sizes are powers of two.
 */
#include "tools/bankbuild/bank_check.h"

#include "engine/files/file.h"
#include "engine/memory/memory.h"
#include "engine/render/gl_backend.h"
#include "engine/render/image_bank.h"

#include <cstring>
#include <fstream>

namespace {

// A bank read through the engine's reader, without GL and without registering it.
struct LoadedBank {
    // Owned by this object and released in the destructor, so the bank must not be used after the
    // LoadedBank goes out of scope.
    t_idb bank{};

    explicit LoadedBank(const std::vector<uint8_t>& bytes, const std::string& name)
    {
        // The previous backend is saved and restored after the read, so GL calls made while
        // reading go to the recorder and the caller's backend is left as it was.
        const GlBackend* before = &glBackend();
        setGlBackend(&glBackendRecorder);
        tv_file file;
        // The reader takes a mutable pointer, but the bytes are only opened for reading here.
        file.openForRead(const_cast<uint8_t*>(bytes.data()), int(bytes.size()));
        bank.read(file, name.c_str(), 1);
        file.close();
        setGlBackend(before);
    }

    // Frees the three lists and the guard allocation the read made; nothing else in the bank is
    // released.
    ~LoadedBank()
    {
        bank.animations.free();
        bank.images.free();
        bank.textures.free();
        memFree(bank.guard, 0);
    }
};

// Drops the folder and the last extension, so "gfx/misc.bank" gives "misc", "a.b/c" gives "c" and
// a name with neither is returned whole.
std::string stemOf(const std::string& name)
{
    size_t slash = name.find_last_of('/');
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    size_t dot = base.find_last_of('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}

// The engine's writer reads 0xAARRGGBB words; bank pixels are bytes R,G,B(,A).
bool exportTexture(const t_texture& texture, const std::string& path)
{
    // For example, three bytes 0x10,0x20,0x30 become 0xFF102030, while a fourth byte replaces the
    // 0xFF alpha.
    const size_t count = size_t(texture.width) * size_t(texture.height);
    std::vector<uint32_t> words(count);
    for (size_t i = 0; i < count; i++) {
        const unsigned char* p = texture.pixels + i * size_t(texture.bytesPerPixel);
        uint32_t a = texture.bytesPerPixel == 4 ? p[3] : 0xFF;
        words[i] = a << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    // The copy borrows the buffer of words, which must stay alive until exportPNG has run.
    t_texture copy{};
    copy.width = texture.width;
    copy.height = texture.height;
    copy.bytesPerPixel = 4;
    copy.pixels = reinterpret_cast<unsigned char*>(words.data());
    tv_file file;
    file.openForWrite(nullptr, 65536);
    int ok = copy.exportPNG(file);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.start), file.size());
    file.close();
    // Reports success only if encoding succeeded and the file stream is still good after the
    // write.
    return ok && bool(out);
}

// Returns the number of problems found and writes one line to out for each of them.
int consistency(const t_idb& b, std::ostream& out)
{
    int problems = 0;
    for (int i = 0; i < b.images.count; i++) {
        const t_img& img = b.images.list[i];
        const t_texture& t = *img.texture;
        // Rectangles are half-open and must be non-empty: right may equal the texture width, but
        // left must be less than right.
        if (img.left < 0 || img.top < 0 || img.right > t.width || img.bottom > t.height ||
            img.left >= img.right || img.top >= img.bottom) {
            out << "image " << i << ": rectangle outside its texture\n";
            problems++;
        }
        float w = float(t.width), h = float(t.height);
        // Exact float equality, so an image with left 16 in a 64-wide texture needs uLeft to be
        // exactly 0.25.
        if (img.uLeft != float(img.left) / w || img.uRight != float(img.right) / w ||
            img.vTop != float(img.top) / h || img.vBottom != float(img.bottom) / h) {
            out << "image " << i << ": texture coordinates are not on its pixel edges\n";
            problems++;
        }
    }
    for (int i = 0; i < b.textures.count; i++) {
        const t_texture& t = b.textures.list[i];
        // x & (x - 1) clears the lowest set bit, so it is zero only for powers of two: 64 & 63 is
        // 0, but 48 & 47 is 32.
        if ((t.width & (t.width - 1)) || (t.height & (t.height - 1))) {
            out << "texture " << i << ": " << t.width << "x" << t.height << " is not a power of two\n";
            problems++;
        }
    }
    return problems;
}

} // namespace

// Returns the number of PNG files that could not be written plus the consistency problems; an
// empty pngFolder skips the export.
int dumpBank(const std::vector<uint8_t>& bytes, const std::string& name, const std::string& pngFolder,
             std::ostream& out)
{
    LoadedBank loaded(bytes, name);
    const t_idb& b = loaded.bank;
    int problems = 0;
    out << "bank " << name << ": " << b.textures.count << " textures, " << b.images.count << " images, "
        << b.animations.count << " animations (header " << b.animations.value << ")\n";
    for (int i = 0; i < b.textures.count; i++) {
        const t_texture& t = b.textures.list[i];
        out << "texture " << i << ": " << t.width << "x" << t.height << ", " << t.bytesPerPixel
            << " bytes per pixel";
        if (!pngFolder.empty()) {
            std::string path = pngFolder + "/" + stemOf(name) + "_tex" + std::to_string(i) + ".png";
            if (exportTexture(t, path)) {
                out << ", " << path;
            } else {
                out << ", could not write " << path;
                problems++;
            }
        }
        out << "\n";
    }
    for (int i = 0; i < b.images.count; i++) {
        const t_img& img = b.images.list[i];
        // The texture index is derived by pointer difference from the start of the texture list.
        out << "image " << i << ": texture " << (img.texture - b.textures.list) << " rect " << img.left << ","
            << img.top << " " << (img.right - img.left) << "x" << (img.bottom - img.top) << " uv " << img.uLeft
            << "," << img.vTop << " " << img.uRight << "," << img.vBottom << "\n";
    }
    for (int i = 0; i < b.animations.count; i++) {
        const t_limg& a = b.animations.list[i];
        out << "animation " << i << ": value " << a.value << ", frames";
        for (int f = 0; f < a.frameCount; f++)
            out << " " << a.frames[f].image << ":" << a.frames[f].value;
        out << "\n";
    }
    return problems + consistency(b, out);
}

int verifyBank(const std::vector<uint8_t>& bytes, const std::string& name, const BankLayout* expected,
               std::ostream& out)
{
    LoadedBank loaded(bytes, name);
    const t_idb& b = loaded.bank;
    int problems = consistency(b, out);
    // Without an expected layout, only the consistency checks are made.
    if (!expected)
        return problems;
    auto problem = [&](const std::string& text) {
        out << text << "\n";
        problems++;
    };
    if (b.textures.count != int(expected->textures.size()))
        problem("texture count " + std::to_string(b.textures.count) + ", expected " +
                std::to_string(expected->textures.size()));
    if (b.images.count != int(expected->images.size()))
        problem("image count " + std::to_string(b.images.count) + ", expected " +
                std::to_string(expected->images.size()));
    // A count mismatch ends the check here, because the per-index loops below would otherwise
    // index the expected vectors out of range.
    if (problems)
        return problems;
    for (int i = 0; i < b.textures.count; i++) {
        const t_texture& t = b.textures.list[i];
        const Picture& p = expected->textures[size_t(i)].picture;
        if (t.width != p.width || t.height != p.height || t.bytesPerPixel != expected->bytesPerPixel) {
            problem("texture " + std::to_string(i) + ": size or pixel format differs");
            // A texture with a different size or format skips the pixel comparison, since its byte
            // count would not match the expected RGBA data.
            continue;
        }
        int bpp = t.bytesPerPixel;
        size_t wrong = 0;
        // Expected pixels are always 4 bytes apart, but only the first bpp bytes are compared, so
        // alpha is ignored for 3-byte textures.
        for (size_t k = 0; k < size_t(t.width) * size_t(t.height); k++)
            if (std::memcmp(t.pixels + k * size_t(bpp), &p.rgba[k * 4], size_t(bpp)) != 0)
                wrong++;
        if (wrong)
            problem("texture " + std::to_string(i) + ": " + std::to_string(wrong) + " pixels differ");
    }
    for (int i = 0; i < b.images.count; i++) {
        const t_img& img = b.images.list[i];
        const LaidImage& e = expected->images[size_t(i)];
        if (img.texture - b.textures.list != e.texture || img.left != e.left || img.top != e.top ||
            img.right != e.right || img.bottom != e.bottom || img.uLeft != e.uLeft || img.uRight != e.uRight ||
            img.vTop != e.vTop || img.vBottom != e.vBottom)
            problem("image " + std::to_string(i) + ": placement differs");
    }
    // A different animation count or header value is reported as a single problem, and no
    // animation is then compared on its own.
    if (b.animations.count != int(expected->animations.size()) || b.animations.value != expected->animationHeader) {
        problem("animation list differs");
    } else {
        for (int i = 0; i < b.animations.count; i++) {
            const t_limg& a = b.animations.list[i];
            const ManifestAnimation& e = expected->animations[size_t(i)];
            bool same = a.frameCount == int(e.frames.size()) && a.value == e.value;
            // The frame loop stops at the first mismatch, so each differing animation counts once.
            for (int f = 0; same && f < a.frameCount; f++)
                same = a.frames[f].image == e.frames[size_t(f)].image && a.frames[f].value == e.frames[size_t(f)].value;
            if (!same)
                problem("animation " + std::to_string(i) + " differs");
        }
    }
    return problems;
}
