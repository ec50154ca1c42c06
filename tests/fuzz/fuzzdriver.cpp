// A main for the fuzz targets where libFuzzer is not linked (gcc builds): it runs the target once
// on every file named on the command line and every file in the folders named, as libFuzzer does
// when given files and folders, so the seed corpora and stored reproducers replay in any build.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) __attribute__((weak));

namespace {
bool isFolder(const std::string &path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The files of a folder in name order, for a run that repeats.
std::vector<std::string> filesIn(const std::string &folder)
{
    std::vector<std::string> files;
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return files;
    while (const dirent *entry = readdir(dir)) {
        const std::string path = folder + "/" + entry->d_name;
        if (entry->d_name[0] != '.' && !isFolder(path))
            files.push_back(path);
    }
    closedir(dir);
    std::sort(files.begin(), files.end());
    return files;
}

bool runOne(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(data.data(), data.size());
    return true;
}
}

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    int runs = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options are libFuzzer's.
        if (!arg.empty() && arg[0] == '-')
            continue;
        const std::vector<std::string> files = isFolder(arg) ? filesIn(arg) : std::vector<std::string>{arg};
        for (const std::string &file : files) {
            ok = runOne(file) && ok;
            ++runs;
        }
    }
    std::printf("%s: %d inputs run\n", argv[0], runs);
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
