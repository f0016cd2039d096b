// tempesta-bench: the link layer's speed measurements. Google Benchmark's
// flags apply (--benchmark_filter=Tcp, --benchmark_out=file.json ...); after
// the usual table comes a summary with the ratios that matter.
#include "bench_support.h"

#include <QCoreApplication>

#include <unistd.h>

int main(int argc, char** argv)
{
    // The link and the simulated unit are event driven: they need an
    // application object on this thread.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    tempesta::bench::CollectingReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                                       : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    tempesta::bench::PrintSummary(reporter.results());
    benchmark::Shutdown();
    return 0;
}
