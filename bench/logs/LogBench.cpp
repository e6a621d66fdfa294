// TKxWriteLog against spdlog's asynchronous file logger:
//  - *_Call: the caller's cost of one line while the writer thread drains
//    (queues large enough that neither side blocks);
//  - *_Sustained: lines per second from the first call until the last line
//    is in the file (the logger is shut down inside the timed region).
#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <glob.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "host_services/U_WriteLog.h"

namespace {

constexpr int kCallLines = 200000;
constexpr int kSustainedLines = 500000;
const std::string kText =
    "[TTaskMain.SetReportInfoList] NEEQ SetHq cost = 12 ms, securities = 500, batch = 7";

const std::string& BenchFolder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "kxlogbench_XXXXXX").string();
    if (!mkdtemp(pattern.data())) abort();
    return pattern + "/";
  }();
  return folder;
}

void RemoveFiles(const std::string& prefix) {
  glob_t found{};
  if (glob((prefix + "*.log").c_str(), 0, nullptr, &found) == 0)
    for (size_t i = 0; i < found.gl_pathc; ++i) unlink(found.gl_pathv[i]);
  globfree(&found);
}

std::shared_ptr<spdlog::logger> NewSpdlog(const std::string& name, size_t queueSize) {
  spdlog::init_thread_pool(queueSize, 1);
  auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(BenchFolder() + name + ".log");
  auto logger = std::make_shared<spdlog::async_logger>(name, sink, spdlog::thread_pool(),
                                                       spdlog::async_overflow_policy::block);
  // Close to the task log's own line: time, level, thread, text.
  logger->set_pattern("%H%M%S.%e[%l][%t]: %v", spdlog::pattern_time_type::local);
  return logger;
}

// Waits until every queued line is in the file and the pool's thread ended.
void ShutDownSpdlog(std::shared_ptr<spdlog::logger>& logger) {
  logger.reset();
  spdlog::shutdown();
}

void BM_KxWriteLog_Call(benchmark::State& state) {
  RemoveFiles(BenchFolder() + "KxCall");
  auto log = std::make_unique<TKxWriteLog>("KxCall", BenchFolder(), 1000);
  for (auto _ : state) log->AddLog(kText);
  state.SetItemsProcessed(state.iterations());
  log.reset();
}
BENCHMARK(BM_KxWriteLog_Call)->Iterations(kCallLines);

void BM_SpdlogAsync_Call(benchmark::State& state) {
  RemoveFiles(BenchFolder() + "SpdCall");
  auto logger = NewSpdlog("SpdCall", 1 << 18);
  for (auto _ : state) logger->info(kText);
  state.SetItemsProcessed(state.iterations());
  ShutDownSpdlog(logger);
}
BENCHMARK(BM_SpdlogAsync_Call)->Iterations(kCallLines);

void BM_KxWriteLog_Sustained(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    RemoveFiles(BenchFolder() + "KxSustained");
    state.ResumeTiming();
    auto log = std::make_unique<TKxWriteLog>("KxSustained", BenchFolder(), 1000);
    for (int i = 0; i < kSustainedLines; ++i) log->AddLog(kText);
    log.reset();
  }
  state.SetItemsProcessed(state.iterations() * kSustainedLines);
}
BENCHMARK(BM_KxWriteLog_Sustained)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SpdlogAsync_Sustained(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    RemoveFiles(BenchFolder() + "SpdSustained");
    state.ResumeTiming();
    auto logger = NewSpdlog("SpdSustained", 8192);  // spdlog's default queue
    for (int i = 0; i < kSustainedLines; ++i) logger->info(kText);
    ShutDownSpdlog(logger);
  }
  state.SetItemsProcessed(state.iterations() * kSustainedLines);
}
BENCHMARK(BM_SpdlogAsync_Sustained)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  RemoveFiles(BenchFolder());
  rmdir(BenchFolder().c_str());
  return 0;
}
