#include "data_file.h"

#include <cstdio>

#include "messages.h"
#include "output_file.h"

namespace pc {
namespace {

// Passes every call on to the host that shows the run, and writes a row at
// the end of each trial. A write that fails is seen by the stream and
// reported by the commit at the end, so the run itself goes on unchanged.
class DataFileHost final : public Host {
public:
    DataFileHost(std::unique_ptr<Host> shown, const std::string& path, const char* program)
        : shown_(std::move(shown)), path_(path), program_(program) {}

    bool open(const char* columns, std::string& error) {
        if (!file_.open(path_, error) || !file_.keep_at_any_end(error)) return false;
        write_line(columns);
        return true;
    }

    TimeOfDay time_of_day() override { return shown_->time_of_day(); }
    void present(const Machine& m, KeyPort& keys) override { shown_->present(m, keys); }
    void delay(const Machine& m, KeyPort& keys, std::uint64_t ms) override { shown_->delay(m, keys, ms); }
    void wait_for_key(const Machine& m, KeyPort& keys, KeyWait kind) override { shown_->wait_for_key(m, keys, kind); }

    void trial_finished(const Machine& m, KeyPort& keys, std::span<const TrialValue> row) override {
        write_line(trial_row_text(row));
        shown_->trial_finished(m, keys, row);
    }

    // The file goes into place as soon as the program has ended, before a
    // window waits to be closed.
    int finish(const Machine& m, int exit_code) override {
        std::string error;
        const bool written = file_.commit(error);
        if (!written) std::fprintf(stderr, "%s\n", formatted(_("%s: --data: %s"), program_, error.c_str()).c_str());
        const int code = shown_->finish(m, exit_code);
        return written ? code : 2;
    }

private:
    void write_line(const std::string& line) {
        std::fputs(line.c_str(), file_.stream());
        std::fputc('\n', file_.stream());
        std::fflush(file_.stream());
    }

    std::unique_ptr<Host> shown_;
    std::string path_;
    const char* program_;
    OutputFile file_;
};

}  // namespace

std::unique_ptr<Host> with_data_file(std::unique_ptr<Host> host, const std::string& path,
                                     const ProgramInfo& info, std::string& error) {
    if (path.empty()) return host;
    auto recording = std::make_unique<DataFileHost>(std::move(host), path, info.name);
    if (!recording->open(info.data_columns, error)) return nullptr;
    return recording;
}

}  // namespace pc
