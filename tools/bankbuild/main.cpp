// bankbuild: writes the game's image banks (IDB files) from manifests, and reads them back
// through the engine's own reader. See README.md for the manifest format.

#include "tools/bankbuild/bank_check.h"
#include "tools/bankbuild/bank_layout.h"
#include "tools/bankbuild/manifest.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Exit code 2 marks a misused command line, as distinct from 1 for a failed run or for problems
// found.
int usage()
{
    std::cerr << "usage: bankbuild build <manifest> -o <bank.idb> [--depfile <file>]\n"
                 "       bankbuild dump <bank.idb> [<png folder>]\n"
                 "       bankbuild verify <bank.idb> [<manifest>]\n";
    return 2;
}

// Reads the whole file as bytes; a path that cannot be opened throws, and main reports it.
std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Written beside the target and renamed over it, so a failed build never leaves half a bank.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The temporary name is the target plus .tmp, so it sits in the same folder. Leaving the inner
    // block closes the stream before the rename.
    std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write " + temp);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot rename " + temp + " to " + path);
}

std::string escapeForDepfile(const std::string& path)
{
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

int build(const std::vector<std::string>& args)
{
    std::string manifestPath, output, depfile;
    // -o and --depfile each take the following word. The first other word is the manifest, and any
    // further word is a usage error.
    for (size_t i = 0; i < args.size(); i++) {
        if (args[i] == "-o" && i + 1 < args.size())
            output = args[++i];
        else if (args[i] == "--depfile" && i + 1 < args.size())
            depfile = args[++i];
        else if (manifestPath.empty())
            manifestPath = args[i];
        else
            return usage();
    }
    if (manifestPath.empty() || output.empty())
        return usage();
    Manifest manifest = readManifest(manifestPath);
    BankLayout layout = layOutBank(manifest);
    std::vector<uint8_t> bytes = writeIdb(layout);
    // Read back through the engine before anything reaches the game folder.
    int problems = verifyBank(bytes, output, &layout, std::cerr);
    if (problems)
        throw std::runtime_error(output + ": " + std::to_string(problems) + " problems on read-back");
    // The bank is written before the depfile, so a depfile never names a bank that failed to
    // write.
    writeFile(output, bytes);
    if (!depfile.empty()) {
        // The rule names the bank as its target and, as prerequisites, the files the parser
        // recorded in sources, i.e. those read by png and grid directives.
        std::string text = escapeForDepfile(output) + ":";
        for (const std::string& s : manifest.sources)
            text += " " + escapeForDepfile(s);
        text += "\n";
        writeFile(depfile, std::vector<uint8_t>(text.begin(), text.end()));
    }
    std::cout << output << ": " << layout.textures.size() << " textures, " << layout.images.size()
              << " images, " << bytes.size() << " bytes\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Every command needs at least one argument after its name, so args[0] exists below.
    if (argc < 3)
        return usage();
    std::string command = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    try {
        if (command == "build")
            return build(args);
        if (command == "dump") {
            if (args.size() > 2)
                return usage();
            // Any problem reported by the listing gives exit code 1.
            return dumpBank(readFile(args[0]), args[0], args.size() == 2 ? args[1] : "", std::cout) ? 1 : 0;
        }
        if (command == "verify") {
            if (args.size() > 2)
                return usage();
            int problems;
            if (args.size() == 2) {
                BankLayout layout = layOutBank(readManifest(args[1]));
                problems = verifyBank(readFile(args[0]), args[0], &layout, std::cout);
            } else {
                problems = verifyBank(readFile(args[0]), args[0], nullptr, std::cout);
            }
            std::cout << args[0] << ": " << (problems ? std::to_string(problems) + " problems" : "sound") << "\n";
            return problems ? 1 : 0;
        }
    } catch (const std::exception& e) {
        // Failures in reading, parsing, laying out or writing all end here, as exit code 1 with
        // the message.
        std::cerr << "bankbuild: " << e.what() << "\n";
        return 1;
    }
    // An unknown command falls through to the usage text.
    return usage();
}
