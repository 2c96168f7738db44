// The real program in a private copy of the game folder: it opens its window on the title screen,
// its sound goes to SDL's disk audio driver, it writes its two logs, and it exits in order with
// status 0 when the window is closed.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/held_port.h"

// Xlib last: its macros (None, Status...) clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Polls until done() holds; false once the deadline has passed. Deadlines are generous: a loaded
// 2-core machine running the program under ASan takes many times as long as a desk.
template <class Done>
bool waitUntil(Done done, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The process that owns a window, from the _NET_WM_PID property SDL sets; 0 when unknown.
long windowPid(Display* d, Window w)
{
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data) {
        if (items == 1 && format == 32)
            pid = long(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

// The window of that title that belongs to the given process (an earlier program's window may
// still be on its way out).
Window findWindow(Display* d, Window w, const char* title, long pid)
{
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        const bool match = std::string(name) == title && windowPid(d, w) == pid;
        XFree(name);
        if (match)
            return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; i++)
        found = findWindow(d, children[i], title, pid);
    if (children)
        XFree(children);
    return found;
}

struct Rgb {
    int r, g, b;
};

struct Screenshot {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    const Rgb& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }

    bool take(Display* d, Window w)
    {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, w, &a))
            return false;
        XImage* img = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
        if (!img)
            return false;
        width = a.width;
        height = a.height;
        pixels.resize(size_t(width) * size_t(height));
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                unsigned long p = XGetPixel(img, x, y);
                pixels[size_t(y) * size_t(width) + size_t(x)] = {int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
            }
        XDestroyImage(img);
        return true;
    }

    void savePng(const fs::path& path) const
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png)) == 0) {
            png_init_io(png, f);
            png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
            std::vector<png_byte> row(size_t(width) * 3);
            for (int y = 0; y < height; y++) {
                for (int x = 0; x < width; x++) {
                    const Rgb& c = at(x, y);
                    row[size_t(x) * 3] = png_byte(c.r);
                    row[size_t(x) * 3 + 1] = png_byte(c.g);
                    row[size_t(x) * 3 + 2] = png_byte(c.b);
                }
                png_write_row(png, row.data());
            }
            png_write_end(png, nullptr);
        }
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
    }

    // Pixels of a window rectangle that are nearly white (menu text) and distinct colours.
    int whiteIn(int x0, int y0, int w, int h) const
    {
        int n = 0;
        for (int y = y0; y < y0 + h && y < height; y++)
            for (int x = x0; x < x0 + w && x < width; x++)
                n += at(x, y).r > 200 && at(x, y).g > 200 && at(x, y).b > 200;
        return n;
    }
    // Pixels of a rectangle in the menu cursor's yellow and orange (the hero behind it has none
    // there).
    int cursorYellowIn(int x0, int y0, int w, int h) const
    {
        int n = 0;
        for (int y = y0; y < y0 + h && y < height; y++)
            for (int x = x0; x < x0 + w && x < width; x++)
                n += at(x, y).r > 200 && at(x, y).g > 100 && at(x, y).b < 100;
        return n;
    }
    int colours() const
    {
        std::vector<bool> seen(1 << 18);
        int n = 0;
        for (const Rgb& c : pixels) {
            const int key = (c.r >> 2) << 12 | (c.g >> 2) << 6 | (c.b >> 2);
            if (!seen[size_t(key)]) {
                seen[size_t(key)] = true;
                n++;
            }
        }
        return n;
    }
};

class TitleScreenE2E : public ::testing::Test {
protected:
    fs::path folder;
    Display* display = nullptr;
    Process game;
    // Set before start(): the sound driver the program gets (SDL's disk driver unless said), more
    // of its environment, and a file for its stderr.
    std::string soundDriver = "disk";
    std::vector<std::pair<std::string, std::string>> moreEnvironment;
    std::string stderrFile;

    void SetUp() override
    {
        const char* gameDir = std::getenv("LUMA_GAME_DIR");
        ASSERT_NE(gameDir, nullptr);
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
        // The server may be busy tearing down the previous program's window: try for a while.
        for (int i = 0; i < 50 && !display; i++) {
            display = XOpenDisplay(nullptr);
            if (!display)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_NE(display, nullptr);
        // A window can vanish between finding it and using it: report, never end the test program.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

        // The program writes its logs beside itself: give it a folder of its own.
        folder = fs::current_path() / "game";
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy_file(fs::path(gameDir) / "lumabrook", folder / "lumabrook");
        fs::permissions(folder / "lumabrook", fs::perms::owner_all, fs::perm_options::add);
        for (const char* item : {"image", "sound", "data", "icon.ico"})
            fs::create_symlink(fs::path(gameDir) / item, folder / item);
    }
    void TearDown() override
    {
        game.kill();
        if (display)
            XCloseDisplay(display);
    }

    // Every start is a first start: no settings in the cloud, so the game asks for the language.
    static void clearCloud()
    {
        const char* root = std::getenv("LUMA_STEAM_ROOT");
        std::error_code ec;
        if (root)
            for (const auto& user : fs::directory_iterator(fs::path(root) / "users", ec))
                fs::remove_all(user.path() / "cloud", ec);
    }

    // What the screen shows, as a player would judge it. The desktop of 1280 x 1024 fits zoom 4:
    // a client area of 1056 x 800 with the picture 16 pixels in.
    static constexpr int zoom = 4, ox = 16, oy = 16;
    static constexpr int menuX = 80, menuY = 128, menuStep = 16, cursorX = 56;

    bool look(Window w, Screenshot& shot) { return shot.take(display, w) && shot.width == 1056 && shot.height == 800; }

    // White text in the menu's place: rows of 16 pixels from the given height, from x 80.
    static bool menuRowsShown(const Screenshot& shot, int top, int rows)
    {
        for (int row = 0; row < rows; row++)
            if (shot.whiteIn(ox + menuX * zoom, oy + (top + menuStep * row) * zoom, 4 * 8 * zoom, 8 * zoom) <= 50)
                return false;
        return true;
    }
    // The title: its four entries from y 128 over the cover and the starfield.
    static bool titleShown(const Screenshot& shot) { return menuRowsShown(shot, menuY, 4) && shot.colours() > 20; }
    // The language page: the five language names in a box, from y 64.
    static bool languagePageShown(const Screenshot& shot) { return menuRowsShown(shot, 64, 5); }

    // The menu row the cursor stands on, from the cursor's picture left of the entries; -1 if none.
    static int cursorRow(const Screenshot& shot)
    {
        int best = -1, most = 0;
        for (int row = 0; row < 4; row++) {
            const int n = shot.cursorYellowIn(ox + cursorX * zoom, oy + (menuY + menuStep * row) * zoom, 8 * zoom, 8 * zoom);
            if (n > most) {
                most = n;
                best = row;
            }
        }
        return most > 40 ? best : -1;
    }

    bool waitForScreen(Window w, bool (*shown)(const Screenshot&), int seconds, Screenshot* last = nullptr)
    {
        Screenshot shot;
        const bool ok = waitUntil([&] { return look(w, shot) && shown(shot); }, seconds);
        if (last)
            *last = shot;
        return ok;
    }

    // Presses a key until the screen shows what it should lead to. A key pressed while the
    // program is busy between two frames can go unseen on a loaded machine: then, once the screen
    // has shown the state before for a good while, the key is pressed again. (The menu cursor
    // blinks: a state is judged over many looks, never one.)
    bool pressUntil(Window w, KeySym sym, const std::function<bool(const Screenshot&)>& before,
                    const std::function<bool(const Screenshot&)>& after)
    {
        Screenshot shot;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!waitUntil([&] { return look(w, shot) && (before(shot) || after(shot)); }, 60))
                return false;
            if (after(shot))
                return true;
            key(w, sym);
            if (waitUntil([&] { return look(w, shot) && after(shot); }, 20))
                return true;
        }
        return false;
    }

    // The language page of a first start, answered with ENGLISH (under the cursor); true once the
    // title is there.
    bool chooseEnglish(Window w)
    {
        if (!waitForScreen(w, languagePageShown, 180))
            return false;
        XSetInputFocus(display, w, RevertToParent, CurrentTime);
        XFlush(display);
        return pressUntil(w, XK_Return, languagePageShown, titleShown);
    }

    bool logShows(const char* line) { return readFile(folder / "log_initGame.txt").find(line) != std::string::npos; }

    // prepare, when given, readies the Steam user's folder before the program starts.
    void start(const std::function<void(const fs::path& userFolder)>& prepare = {})
    {
        clearCloud();
        const std::string audio = (fs::current_path() / "audio.raw").string();
        fs::remove(audio);
        // A Steam user of its own for every start: a program left over from an earlier start (a
        // sanitizer's helper outliving a killed program, say) cannot lock this one out.
        static int starts = 0;
        const std::string user = "e2e" + std::to_string(getpid()) + "x" + std::to_string(++starts);
        if (prepare) {
            const char* root = std::getenv("LUMA_STEAM_ROOT");
            ASSERT_NE(root, nullptr);
            prepare(fs::path(root) / "users" / user);
        }
        Environment environment{steamUser(user), "SDL_AUDIODRIVER=" + soundDriver, "SDL_DISKAUDIOFILE=" + audio};
        for (const auto& [name, value] : moreEnvironment)
            environment.push_back(name + "=" + value);
        // From the root folder: the program finds its own.
        ASSERT_TRUE(game.start({.program = (folder / "lumabrook").string(),
                                .args = {"--from-test", "second argument"},
                                .environment = environment,
                                .folder = "/",
                                .errors = stderrFile}));
    }

    Window waitForWindow()
    {
        Window w = 0;
        waitUntil(
            [&] {
                w = findWindow(display, DefaultRootWindow(display), "Luma Brook", long(game.pid()));
                return w != 0 || !game.running();  // or it ended before showing it
            },
            180);
        return w;
    }

    // A key press and release, as the X server would deliver them to the focused window.
    void key(Window w, KeySym sym)
    {
        for (int type : {KeyPress, KeyRelease}) {
            XEvent e{};
            e.xkey.type = type;
            e.xkey.display = display;
            e.xkey.window = w;
            e.xkey.root = DefaultRootWindow(display);
            e.xkey.same_screen = True;
            e.xkey.keycode = XKeysymToKeycode(display, sym);
            e.xkey.time = CurrentTime;
            XSendEvent(display, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
            XFlush(display);
            // The game samples keys once a frame: held long enough for a frame to see it, short
            // of the menu's key repeat.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
    }

    // Waits for the game to end; its wait status, or -1 while it still runs after the deadline.
    int waitExit(int seconds)
    {
        return waitUntil([&] { return !game.running(); }, seconds) ? game.status() : -1;
    }
};

TEST_F(TitleScreenE2E, ReachesTheTitleAndClosesInOrder)
{
    start();
    Window w = waitForWindow();
    ASSERT_NE(w, 0u) << "no window titled Luma Brook";
    ASSERT_TRUE(chooseEnglish(w)) << "no language page leading to the title";

    Screenshot shot;
    const bool title = waitForScreen(w, titleShown, 180, &shot);
    shot.savePng("title.png");
    ASSERT_TRUE(title) << "no title screen (see title.png)";
    EXPECT_EQ(shot.width, 1056);
    EXPECT_EQ(shot.height, 800);
    // The menu's four entries, white text from x 80 at y 128, 144, 160, 176 of the screen.
    for (int row = 0; row < 4; row++)
        EXPECT_GT(shot.whiteIn(ox + menuX * zoom, oy + (menuY + menuStep * row) * zoom, 4 * 8 * zoom, 8 * zoom), 50)
            << row;
    // The cover, the starfield and the menu make a picture of many colours, not a cleared screen.
    EXPECT_GT(shot.colours(), 20);
    EXPECT_TRUE(waitUntil([&] { return look(w, shot) && cursorRow(shot) == 0; }, 60)) << "the cursor on the first entry";

    // Close the window as a window manager would.
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(deleteWindow);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, w, False, NoEventMask, &e);
    XFlush(display);

    const int status = waitExit(120);
    ASSERT_NE(status, -1) << "the program did not end after its window was closed";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::string init = readFile(folder / "log_initGame.txt");
    EXPECT_EQ(init.rfind("starting Luma Brook version 10003\r\n", 0), 0u) << init;
    for (const char* line : {"desktop size: 1280x1024\r\n", "window size: 1056x800\r\n", "initializing sound\r\n",
                             "initializing game\r\n", "win size after shader: 1056x800\r\n"})
        EXPECT_NE(init.find(line), std::string::npos) << line;
    EXPECT_EQ(readFile(folder / "log_params.txt"), "--from-test second argument\r\n");

    // The sound device ran on SDL's disk driver for as long as the program did.
    std::error_code ec;
    EXPECT_GT(fs::file_size("audio.raw", ec), 10000u);
}

TEST_F(TitleScreenE2E, QuitFromTheMenuWithTheKeyboard)
{
    start();
    Window w = waitForWindow();
    ASSERT_NE(w, 0u) << "no window titled Luma Brook";
    ASSERT_TRUE(chooseEnglish(w)) << "no language page leading to the title";

    // From the first entry up to QUIT, with the menu sound; then QUIT, until the program ends.
    ASSERT_TRUE(pressUntil(
        w, XK_Up, [](const Screenshot& shot) { return titleShown(shot) && cursorRow(shot) == 0; },
        [](const Screenshot& shot) { return titleShown(shot) && cursorRow(shot) == 3; }))
        << "the cursor never reached QUIT";
    int status = -1;
    ASSERT_TRUE(waitUntil(
        [&] {
            Screenshot shot;
            if (look(w, shot) && titleShown(shot) && cursorRow(shot) == 3)
                key(w, XK_Return);
            return (status = waitExit(20)) != -1;
        },
        180));
    ASSERT_NE(status, -1) << "QUIT did not end the program";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(readFile(folder / "log_initGame.txt").find("win size after shader"), std::string::npos);

    // The menu sounds went through the disk driver: the recording is not all silence.
    const std::string audio = readFile("audio.raw");
    size_t loud = 0;
    for (size_t i = 0; i + 1 < audio.size(); i += 2)
        loud += std::abs(int16_t(uint8_t(audio[i]) | uint8_t(audio[i + 1]) << 8)) > 64;
    EXPECT_GT(loud, 100u);
}

} // namespace

namespace {

// Ctrl+C in the terminal (or a termination signal) ends the game in order, like closing its window.
TEST_F(TitleScreenE2E, InterruptAndTerminateEndTheGameInOrder)
{
    for (int signal : {SIGINT, SIGTERM}) {
        start();
        ASSERT_NE(waitForWindow(), 0u) << "no window titled Luma Brook";
        // Once the game is set up: a signal before that would meet a half-started program.
        ASSERT_TRUE(waitUntil([&] { return logShows("win size after shader"); }, 180));
        game.signal(signal);
        const int status = waitExit(120);
        ASSERT_NE(status, -1) << "signal " << signal << " did not end the program";
        EXPECT_TRUE(WIFEXITED(status)) << signal;
        EXPECT_EQ(WEXITSTATUS(status), 0) << signal;
        EXPECT_NE(readFile(folder / "log_initGame.txt").find("win size after shader"), std::string::npos) << signal;
    }
}

} // namespace

namespace {

// A window with that title, whoever owns it.
bool windowTitled(Display* d, Window w, const char* title)
{
    // WM_NAME in whatever encoding it was set (a box may set it as UTF-8).
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, XA_WM_NAME, 0, 256, False, AnyPropertyType, &type, &format, &items, &after, &data) ==
            Success &&
        data) {
        const bool match = format == 8 && std::string(reinterpret_cast<char*>(data), items) == title;
        XFree(data);
        if (match)
            return true;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n))
        return false;
    bool found = false;
    for (unsigned i = 0; i < n && !found; i++)
        found = windowTitled(d, children[i], title);
    if (children)
        XFree(children);
    return found;
}

// A profile that makes the game listen for friends where it cannot.
void writeProfile(const fs::path& userFolder, const std::string& listen)
{
    fs::create_directories(userFolder);
    std::ofstream out(userFolder / "profile", std::ios::binary);
    out << "account=" << (100000 + (getpid() % 100000) * 16 + int(listen.size() % 16)) << "\npersona=e2e\nlisten="
        << listen << "\n";
}

// A port another program holds, an address that cannot be listened on, or a damaged profile: the
// game starts all the same, plays with friends off, says why once (on the title and in its log)
// and keeps its saves — and the damaged profile as it was.
TEST_F(TitleScreenE2E, FriendsOffWhenTheListenerCannotListenOrTheProfileIsDamaged)
{
    HeldLoopbackPort held;
    ASSERT_NE(held.port(), 0);

    struct Case {
        std::string listen, logged, picture, damagedProfile;
    } cases[] = {
        {held.address(), "another program holds that port", "port-taken.png", ""},
        {"300.1.1.1:5", "bad listening address 300.1.1.1:5", "bad-address.png", ""},
        {"", "damaged profile ", "damaged-profile.png", "account=zzz\npersona=e2e\n"},
    };
    for (const Case& c : cases) {
        fs::path userFolder;
        start([&](const fs::path& folder) {
            userFolder = folder;
            if (c.damagedProfile.empty()) {
                writeProfile(folder, c.listen);
            } else {
                fs::create_directories(folder);
                std::ofstream(folder / "profile", std::ios::binary) << c.damagedProfile;
            }
        });
        Window w = waitForWindow();
        ASSERT_NE(w, 0u) << c.listen << ": no window; " << readFile(folder / "log_initGame.txt");
        ASSERT_TRUE(chooseEnglish(w)) << c.listen;
        Screenshot shot;
        ASSERT_TRUE(waitForScreen(w, titleShown, 180, &shot)) << c.listen;
        shot.savePng(c.picture);
        // The notice: yellow half-size text along the top of the picture, on a dark band: between
        // its lines the yellow title under the band is dimmed, so that no bright yellow but the
        // words' shows there.
        auto brightYellowIn = [&](int top, int bottom, int left, int right) {
            int yellow = 0;
            for (int y = oy + top * zoom; y < oy + bottom * zoom; y++)
                for (int x = ox + left * zoom; x < ox + right * zoom; x++)
                    yellow += shot.at(x, y).r > 200 && shot.at(x, y).g > 200 && shot.at(x, y).b < 140;
            return yellow;
        };
        EXPECT_GT(brightYellowIn(3, 10, 4, 250), 200) << c.listen << " (see " << c.picture << ")";
        // Under a second line the band reaches the title's top, from y 18.
        if (brightYellowIn(11, 16, 4, 250) > 0) {
            EXPECT_EQ(brightYellowIn(16, 20, 28, 148), 0) << c.listen << " (see " << c.picture << ")";
        }

        const std::string log = readFile(folder / "log_initGame.txt");
        const std::string line = "friends are off: ";
        EXPECT_NE(log.find(line), std::string::npos) << c.listen << ": " << log;
        EXPECT_NE(log.find(c.logged, log.find(line)), std::string::npos) << c.listen << ": " << log;
        EXPECT_EQ(log.find(line), log.rfind(line)) << "said once: " << log;
        // The language chosen on the first start is saved in the user's cloud folder.
        EXPECT_TRUE(waitUntil(
            [&] {
                std::error_code ec;
                for (const auto& e : fs::recursive_directory_iterator(userFolder / "cloud", ec))
                    if (e.path().extension() == ".cf")
                        return true;
                return false;
            },
            60))
            << c.listen << ": nothing saved";

        game.signal(SIGTERM);
        const int status = waitExit(120);
        ASSERT_NE(status, -1) << c.listen;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.listen;
        if (!c.damagedProfile.empty()) {
            EXPECT_EQ(readFile(userFolder / "profile"), c.damagedProfile) << "the damaged profile was replaced";
        }
    }
}

// No sound card: the game plays on unheard, says so once in its log, and ALSA's own lines about
// the missing card do not reach the terminal. (ALSA is given a configuration that names no card,
// so the machine's own card, if it has one, plays no part.)
TEST_F(TitleScreenE2E, NoSoundCardIsSaidOnceInTheLogAndALSAKeepsQuiet)
{
    std::ofstream("no-cards.conf").close();
    soundDriver = "alsa";
    moreEnvironment = {{"ALSA_CONFIG_PATH", (fs::current_path() / "no-cards.conf").string()}};
    stderrFile = (fs::current_path() / "program-stderr.txt").string();
    start();
    Window w = waitForWindow();
    ASSERT_NE(w, 0u) << "no window; " << readFile(folder / "log_initGame.txt");
    ASSERT_TRUE(chooseEnglish(w)) << "no title";
    game.signal(SIGTERM);
    const int status = waitExit(120);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const std::string log = readFile(folder / "log_initGame.txt");
    const std::string line = "sound is off: ";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << "said once: " << log;
    EXPECT_NE(log.find("Unknown PCM default", log.find(line)), std::string::npos) << log;
    const std::string said = readFile(stderrFile);
    EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
}

// A start-up error shows a box in a process of the game's: it goes when the game is ended by a
// termination signal or killed outright, and the game honours the signal while the box is up.
TEST_F(TitleScreenE2E, StartUpErrorBoxEndsWithTheGame)
{
    for (int signal : {SIGTERM, SIGKILL}) {
        int lock = -1;
        // The user's lock held here: the game's Steam client cannot start, a fatal error.
        start([&](const fs::path& userFolder) {
            fs::create_directories(userFolder);
            lock = ::open((userFolder / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(lock, 0);
            ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
        });
        ASSERT_TRUE(waitUntil([&] { return windowTitled(display, DefaultRootWindow(display), "App error"); }, 180))
            << "no error box";
        EXPECT_TRUE(game.running()) << "the game waits while its box is shown";
        game.signal(signal);
        const int status = waitExit(60);
        EXPECT_NE(status, -1) << "signal " << signal << " did not end the game while its box was shown";
        EXPECT_TRUE(waitUntil([&] { return !windowTitled(display, DefaultRootWindow(display), "App error"); }, 60))
            << "the box outlived the game (signal " << signal << ")";
        ::close(lock);
    }
}

} // namespace
