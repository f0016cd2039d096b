// Runs a fuzz target's entry point once over each file named on the command
// line (a folder stands for the files in it), as libFuzzer does when given
// files. Builds without libFuzzer use this, so the normal test run replays the
// seed corpus and the regression inputs too.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

int runFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    const QByteArray bytes = f.readAll();
    // A copy of exactly the input's length, so a read past its end is a
    // fault the sanitizers see (QByteArray keeps a terminating zero).
    // libFuzzer never passes a null pointer, not even for an empty input.
    std::vector<uint8_t> input(bytes.begin(), bytes.end());
    std::fprintf(stderr, "Running: %s (%zu bytes)\n", qPrintable(path), input.size());
    uint8_t none = 0;
    LLVMFuzzerTestOneInput(input.empty() ? &none : input.data(), input.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    int failures = 0;
    int ran = 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-')
            continue;  // libFuzzer options, meaningless here
        const QFileInfo info(QString::fromLocal8Bit(argv[i]));
        if (info.isDir()) {
            const QDir dir(info.filePath());
            for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
                failures += runFile(dir.filePath(name));
                ++ran;
            }
        } else {
            failures += runFile(info.filePath());
            ++ran;
        }
    }
    std::fprintf(stderr, "Replayed %d inputs\n", ran);
    return failures == 0 && ran > 0 ? 0 : 1;
}
