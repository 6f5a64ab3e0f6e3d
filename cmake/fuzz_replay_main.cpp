// Replays a fuzz target's seed corpus through the same entry point that the
// fuzzer calls, so that the ordinary test build checks every seed.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

// The fuzz target linked with this file supplies LLVMFuzzerTestOneInput; LLVMFuzzerInitialize is
// weak, so its address is null when the target defines none, which main checks before calling it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

// Reads the whole file in 64 KiB chunks; false on an open or read error.
static bool readFile(const std::string &path, std::vector<uint8_t> &out)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    out.clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Replays one file, or each entry of a folder recursively, adding one to count per replayed input;
// 1 when any path cannot be read.
static int runPath(const std::string &path, int &count)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        std::fprintf(stderr, "fuzzreplay: cannot read %s\n", path.c_str());
        return 1;
    }
    if (S_ISDIR(st.st_mode)) {
        DIR *dir = opendir(path.c_str());
        if (!dir)
            return 1;
        std::vector<std::string> names;
        // Names starting with a dot are skipped, which drops . and .. so the recursion does not
        // loop, and hidden files too.
        while (dirent *e = readdir(dir))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(dir);
        int rc = 0;
        // Results are OR-ed, so one unreadable file fails the run while the others still replay.
        for (const std::string &name : names)
            rc |= runPath(path + "/" + name, count);
        return rc;
    }
    std::vector<uint8_t> data;
    if (!readFile(path, data)) {
        std::fprintf(stderr, "fuzzreplay: cannot read %s\n", path.c_str());
        return 1;
    }
    // An empty file goes in as a null pointer with size 0; the target's return value is ignored.
    LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
    ++count;
    return 0;
}

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    int count = 0, rc = 0;
    for (int i = 1; i < argc; ++i)
        rc |= runPath(argv[i], count);
    std::printf("fuzzreplay: %d inputs replayed\n", count);
    // Replaying nothing counts as failure, so an empty or missing corpus does not pass silently.
    if (count == 0) {
        std::fprintf(stderr, "fuzzreplay: empty corpus\n");
        return 1;
    }
    return rc;
}
