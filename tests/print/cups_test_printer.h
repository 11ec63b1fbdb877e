#pragma once

// A printer for the tests: a private CUPS scheduler with its own configuration folder and socket,
// holding one cups-pdf queue that writes every job it receives as a PDF file into a folder of the
// test. CUPS_SERVER (and the CUPS library's own server setting) point at the scheduler while it
// runs; it is stopped, and its folder and queue configuration removed, when the object goes.
//
// The scheduler runs its filters as lp: a scheduler started as root must hand its work to an
// unprivileged account.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace nv::test {

// How the queue is made: the PPD it is added with and the options lpadmin then sets on it.
struct TestQueue {
    std::string ppd;
    std::vector<std::string> options;
};
// The queue most tests print on: cups-pdf's PPD with options, A4 set explicitly.
TestQueue a4_queue();
// The queue as a user adds it: cups-pdf's stock PPD without options (A4 by its DefaultPageSize),
// with the options given (none, or PageSize=Letter as a user in America sets).
TestQueue stock_queue(std::vector<std::string> options = {});

class CupsTestPrinter {
public:
    // Starts the scheduler with a default queue; none, with the reason in why, when it cannot
    // start on this machine (no cupsd, no cups-pdf backend, not root).
    static std::unique_ptr<CupsTestPrinter> Start(std::string& why, TestQueue const& queue = a4_queue());
    ~CupsTestPrinter();
    CupsTestPrinter(CupsTestPrinter const&) = delete;
    CupsTestPrinter& operator=(CupsTestPrinter const&) = delete;

    std::string const& QueueName() const { return m_queue; }
    std::string const& Socket() const { return m_socket; }
    // The queue's address over IPP on the loopback interface.
    std::string Address() const { return "ipp://127.0.0.1:" + std::to_string(m_port) + "/printers/" + m_queue; }
    // The PDF files of the jobs received so far, oldest first, once count of them are complete;
    // what there is when the time is up.
    std::vector<std::filesystem::path> WaitForJobs(
        std::size_t count, std::chrono::seconds limit = std::chrono::seconds(60)) const;
    // The number of the queue's latest job, finished or not; 0 without one.
    int LastJob() const;

private:
    CupsTestPrinter() = default;
    std::filesystem::path m_dir;
    std::filesystem::path m_out;
    std::filesystem::path m_queue_config;
    std::string m_socket;
    std::string m_queue;
    int m_pid { -1 };
    int m_port { 0 };
};

// Points the CUPS library and CUPS_SERVER at a socket where no scheduler listens, for the path of
// a machine without printers; the earlier setting comes back when the object goes.
class NoCupsScheduler {
public:
    NoCupsScheduler();
    ~NoCupsScheduler();

private:
    std::filesystem::path m_dir;
};

// Runs a command (no shell) and answers its standard output; status receives the exit status.
std::string run_command(std::vector<std::string> const& argv, int& status);
// The copies option of a job, as the scheduler keeps it; -1 when it cannot be asked.
int job_copies(int job);
// The number of pages of a PDF file, from pdfinfo; -1 when it cannot be read.
int pdf_page_count(std::filesystem::path const& pdf);

// How far two pictures of a page differ, over the area both cover: the share of pixels whose grey
// levels differ by more than a quarter of the scale, and the share that has no such match within
// two pixels either. The printer's own filters (PDF to PostScript, then Ghostscript back to PDF)
// widen thin lines by about a pixel on each side and move edges by a pixel, which a real mismatch
// (a missing or misplaced symbol) is far beyond. -1 when a picture cannot be read.
struct PngDifference {
    double strict { -1 };
    double withinTwoPixels { -1 };
};
PngDifference compare_pngs(std::filesystem::path const& a, std::filesystem::path const& b);

} // namespace nv::test
