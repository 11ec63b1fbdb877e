/*
 * Runs the print tests' scheduler and measures what comes out of it. Start checks the machine,
 * writes the configuration under a folder named after the process, forks cupsd, waits for its
 * socket and adds the queue with lpadmin; the destructor undoes this in reverse. CUPS calls made
 * with CUPS_HTTP_DEFAULT reach the scheduler through the process-wide server setting, so
 * WaitForJobs, LastJob and job_copies depend on Start having set it. Outside programs go through
 * run_command, and compare_pngs judges rendered pages pixel by pixel.
 */
#include "cups_test_printer.h"

#include <cairo.h>
#include <cups/cups.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <regex>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace nv::test {

namespace {

namespace fs = std::filesystem;

// The scheduler; NV_TEST_CUPSD names another one, which lets a test take the path of a machine
// without it.
char const* cupsd()
{
    char const* chosen = std::getenv("NV_TEST_CUPSD");
    // An empty variable counts as unset.
    return chosen && *chosen ? chosen : "/usr/sbin/cupsd";
}
constexpr char const* CupsPdfBackend = "/usr/lib/cups/backend/cups-pdf";
constexpr char const* CupsPdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
constexpr char const* CupsPdfStockPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd";
// cups-pdf reads the settings of a queue named by its address cups-pdf:/NAME from this folder.
constexpr char const* CupsPdfConfigDir = "/etc/cups";

void write_text(fs::path const& path, std::string const& text)
{
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before cupsd is started to read it.
    std::ofstream(path, std::ios::trunc) << text;
}

void point_cups_at(std::string const& socket)
{
    // The variable reaches the programs started from here on, such as lpadmin and nv; the library
    // call covers the CUPS calls of this process.
    setenv("CUPS_SERVER", socket.c_str(), 1);
    cupsSetServer(socket.c_str());
}

// The job number in a cups-pdf file name ("TITLE__ups-job_N.pdf" and the like); 0 without one.
int job_number(fs::path const& file)
{
    // Only digits directly before the final ".pdf" count, so "op 7__ups-job_12.pdf" gives 12.
    static std::regex const number(R"((\d+)\.pdf$)");
    std::smatch match;
    std::string const name = file.filename().string();
    return std::regex_search(name, match, number) ? std::stoi(match[1]) : 0;
}

// A TCP port that nothing listens on now.
int free_port()
{
    int const fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // Port 0 in the zeroed address lets the kernel pick a free port, which getsockname reads back;
    // the result stays 0 when either call fails.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

} // namespace

TestQueue a4_queue()
{
    // The sheets are A4, the paper the tests lay scores out on.
    return { CupsPdfPpd, { "media=iso_a4_210x297mm", "media-default=iso_a4_210x297mm", "PageSize=A4" } };
}

TestQueue stock_queue(std::vector<std::string> options)
{
    return { CupsPdfStockPpd, std::move(options) };
}

// The child's standard output is read through a pipe until it closes, and only then is the child
// waited for: waiting first could hang on a child blocked by a full pipe. Standard error is not
// captured. A status of -1 means that no normal exit was seen, as when the fork failed or a signal
// ended the child.
std::string run_command(std::vector<std::string> const& argv, int& status)
{
    int pipe_fds[2];
    status = -1;
    if (pipe(pipe_fds) != 0)
        return {};
    pid_t const pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], 1);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        std::vector<char*> args;
        for (auto const& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails; 127 is the shell's status for a command not found, and
        // _exit keeps the child from running the parent's exit handlers.
        _exit(127);
    }
    // While the parent held this write end open, read would never report the end of the output.
    close(pipe_fds[1]);
    std::string output;
    std::array<char, 4096> buffer;
    ssize_t got;
    while ((got = read(pipe_fds[0], buffer.data(), buffer.size())) > 0)
        output.append(buffer.data(), static_cast<std::size_t>(got));
    close(pipe_fds[0]);
    int wait_status = 0;
    if (pid > 0 && waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status))
        status = WEXITSTATUS(wait_status);
    return output;
}

int pdf_page_count(fs::path const& pdf)
{
    int status = 0;
    std::string const info = run_command({ "pdfinfo", pdf.string() }, status);
    std::smatch match;
    static std::regex const pages(R"(Pages:\s+(\d+))");
    // A line such as "Pages:           2" gives 2.
    if (status != 0 || !std::regex_search(info, match, pages))
        return -1;
    return std::stoi(match[1]);
}

std::unique_ptr<CupsTestPrinter> CupsTestPrinter::Start(std::string& why, TestQueue const& queue)
{
    for (std::string const& needed : { std::string(cupsd()), std::string(CupsPdfBackend), queue.ppd }) {
        if (!fs::exists(needed)) {
            why = needed + " is not installed";
            return nullptr;
        }
    }
    if (geteuid() != 0) {
        why = "the test printer's backend needs root";
        return nullptr;
    }
    // Owned from here on, so each early return below runs the destructor, which stops a started
    // scheduler and removes what was written.
    std::unique_ptr<CupsTestPrinter> printer(new CupsTestPrinter);
    auto& p = *printer;
    // The process number keeps test processes running at the same time apart, in the queue name as
    // in the folder.
    p.m_queue = "nvtest" + std::to_string(getpid());
    p.m_dir = fs::temp_directory_path() / ("nv-cups-" + std::to_string(getpid()));
    // An earlier process with the same number may have left its folder behind.
    fs::remove_all(p.m_dir);
    for (char const* sub : { "root", "spool", "tmp", "cache", "state", "out", "pdfspool" })
        fs::create_directories(p.m_dir / sub);
    // The filters and the backend run as lp and write here.
    for (char const* sub : { "tmp", "out", "pdfspool" })
        fs::permissions(p.m_dir / sub, fs::perms::all);
    fs::permissions(p.m_dir, fs::perms::all);
    p.m_out = p.m_dir / "out";
    p.m_socket = (p.m_dir / "cups.sock").string();
    std::string const dir = p.m_dir.string();
    p.m_port = free_port();
    // Two ways in: the socket for the CUPS library and lpadmin, and the loopback port behind
    // Address(). No authentication is asked, so lpadmin can run without a password prompt.
    write_text(p.m_dir / "root" / "cupsd.conf",
        "Listen " + p.m_socket + "\nListen 127.0.0.1:" + std::to_string(p.m_port)
            + "\nServerAlias *\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    // Spool, cache, state and logs all stay inside the private folder, while ServerBin and DataDir
    // name the installed CUPS, whose filters and backends do the work.
    write_text(p.m_dir / "root" / "cups-files.conf",
        "ServerRoot " + dir + "/root\nRequestRoot " + dir + "/spool\nTempDir " + dir + "/tmp\nCacheDir " + dir
            + "/cache\nStateDir " + dir + "/state\nErrorLog " + dir + "/error_log\nAccessLog " + dir
            + "/access_log\nPageLog " + dir
            + "/page_log\nUser lp\nGroup lp\nSystemGroup root\nSandboxing Relaxed\n"
              "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n");
    // The name must match the queue's address: cups-pdf:/nvtest123 reads cups-pdf-nvtest123.conf.
    // It lies outside m_dir, so the destructor removes it separately.
    p.m_queue_config = fs::path(CupsPdfConfigDir) / ("cups-pdf-" + p.m_queue + ".conf");
    // Out and AnonDirName name the same folder, so a job lands there whether or not cups-pdf knows
    // its user.
    write_text(p.m_queue_config,
        "Out " + p.m_out.string() + "\nAnonDirName " + p.m_out.string() + "\nSpool " + dir
            + "/pdfspool\nGrp lp\nUserUMask 0000\nLog " + dir + "\n");

    pid_t const pid = fork();
    if (pid == 0) {
        std::string const conf = dir + "/root/cupsd.conf";
        std::string const files = dir + "/root/cups-files.conf";
        int const null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        // With -f the scheduler stays in the foreground and remains this process's child, so m_pid
        // is the process to signal and wait for.
        execl(cupsd(), cupsd(), "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    p.m_pid = pid;
    point_cups_at(p.m_socket);
    // Up when the socket answers.
    bool up = false;
    // At most 100 rounds with a pause of 100 ms, about ten seconds plus the time spent connecting.
    for (int i = 0; i < 100 && !up; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The socket file alone is not enough; the scheduler counts as up once a connection
        // succeeds.
        if (fs::exists(p.m_socket)) {
            http_t* http
                = httpConnect2(p.m_socket.c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 1000, nullptr);
            up = http != nullptr;
            if (http)
                httpClose(http);
        }
        int status = 0;
        // A scheduler that exits early ends the wait. It has been reaped here, so m_pid goes back
        // to -1 and the destructor won't signal a number the system may give to another process.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            p.m_pid = -1;
            break;
        }
    }
    if (!up) {
        why = "the private CUPS scheduler did not start";
        return nullptr;
    }
    int status = 0;
    // After -p, -E enables the queue and makes it accept jobs. Each later lpadmin call runs only
    // if the one before succeeded, so status holds the first failure.
    run_command({ "lpadmin", "-h", p.m_socket, "-p", p.m_queue, "-E", "-v", "cups-pdf:/" + p.m_queue, "-P", queue.ppd },
        status);
    if (status == 0 && !queue.options.empty()) {
        std::vector<std::string> set { "lpadmin", "-h", p.m_socket, "-p", p.m_queue };
        // Each option gets its own -o, as in "-o media=iso_a4_210x297mm -o PageSize=A4".
        for (auto const& option : queue.options) {
            set.push_back("-o");
            set.push_back(option);
        }
        run_command(set, status);
    }
    if (status == 0)
        run_command({ "lpadmin", "-h", p.m_socket, "-d", p.m_queue }, status);
    if (status != 0) {
        why = "lpadmin could not add the test queue";
        return nullptr;
    }
    return printer;
}

CupsTestPrinter::~CupsTestPrinter()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        // Waiting makes sure the scheduler has stopped writing before its folder is removed.
        waitpid(m_pid, &status, 0);
    }
    // The overloads taking an error code do not throw for file system errors, which would end the
    // program in a destructor.
    std::error_code ignored;
    if (!m_queue_config.empty())
        fs::remove(m_queue_config, ignored);
    if (!m_dir.empty())
        fs::remove_all(m_dir, ignored);
}

std::vector<fs::path> CupsTestPrinter::WaitForJobs(std::size_t count, std::chrono::seconds limit) const
{
    auto const end = std::chrono::steady_clock::now() + limit;
    std::vector<fs::path> files;
    for (;;) {
        // The list is rebuilt each round, so a file is never counted twice.
        files.clear();
        for (auto const& entry : fs::directory_iterator(m_out))
            if (entry.path().extension() == ".pdf")
                files.push_back(entry.path());
        cups_job_t* jobs = nullptr;
        int const active = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, m_queue.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
        cupsFreeJobs(active, jobs);
        // A PDF can appear while its job is still being written, so the count must be reached and
        // no job active. A failed query gives -1, which also keeps the loop waiting.
        if ((files.size() >= count && active == 0) || std::chrono::steady_clock::now() > end)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Directory order is unspecified; comparing numbers puts job 10 after job 9, which comparing
    // names would not.
    std::sort(
        files.begin(), files.end(), [](fs::path const& a, fs::path const& b) { return job_number(a) < job_number(b); });
    return files;
}

// The pictures are aligned at their top left corners. The search for a near match looks for the
// first picture's level in the second, so swapping the arguments can change withinTwoPixels but
// not strict.
PngDifference compare_pngs(fs::path const& a, fs::path const& b)
{
    cairo_surface_t* first = cairo_image_surface_create_from_png(a.c_str());
    cairo_surface_t* second = cairo_image_surface_create_from_png(b.c_str());
    PngDifference result;
    if (cairo_surface_status(first) == CAIRO_STATUS_SUCCESS && cairo_surface_status(second) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(first);
        cairo_surface_flush(second);
        int const width = std::min(cairo_image_surface_get_width(first), cairo_image_surface_get_width(second));
        int const height = std::min(cairo_image_surface_get_height(first), cairo_image_surface_get_height(second));
        auto grey = [](cairo_surface_t* surface, int x, int y) {
            // Rows are stride bytes apart, which can exceed the width. Each pixel is read as 32
            // bits with red, green and blue in the low three bytes, and the top byte is ignored:
            // 0xffff8000 gives (255 + 128 + 0) / 3 = 127.
            auto const* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
            auto const pixel = reinterpret_cast<std::uint32_t const*>(row)[x];
            return static_cast<int>(((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff)) / 3;
        };
        std::int64_t strict = 0;
        std::int64_t unmatched = 0;
        // The border of two pixels keeps x + dx and y + dy inside both pictures.
        for (int y = 2; y < height - 2; ++y) {
            for (int x = 2; x < width - 2; ++x) {
                int const level = grey(first, x, y);
                // Levels 200 and 136 still agree; 200 and 135 do not.
                if (std::abs(level - grey(second, x, y)) <= 64)
                    continue;
                ++strict;
                bool matched = false;
                // An edge moved by one pixel counts in strict but finds its level here, so it
                // stays out of unmatched.
                for (int dy = -2; dy <= 2 && !matched; ++dy)
                    for (int dx = -2; dx <= 2 && !matched; ++dx)
                        matched = std::abs(level - grey(second, x + dx, y + dy)) <= 64;
                unmatched += matched ? 0 : 1;
            }
        }
        // The number of pixels visited: 100 by 50 gives 96 * 46 = 4416.
        double const area = static_cast<double>(width - 4) * (height - 4);
        result = { static_cast<double>(strict) / area, static_cast<double>(unmatched) / area };
    }
    // Cairo returns a surface object even when loading fails, so both are destroyed on either
    // path, and result then keeps its -1 values.
    cairo_surface_destroy(first);
    cairo_surface_destroy(second);
    return result;
}

int CupsTestPrinter::LastJob() const
{
    cups_job_t* jobs = nullptr;
    int const count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, m_queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
    int last = 0;
    // The highest number is taken, whatever the order of the list; a failed query gives -1 and
    // skips the loop.
    for (int i = 0; i < count; ++i)
        last = std::max(last, jobs[i].id);
    cupsFreeJobs(count, jobs);
    return last;
}

int job_copies(int job)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    // This address only identifies the job; the request travels over the default connection.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
        ("ipp://localhost/jobs/" + std::to_string(job)).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "copies");
    // cupsDoRequest frees the request, so only the response is deleted below.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    ipp_attribute_t* copies = response ? ippFindAttribute(response, "copies", IPP_TAG_INTEGER) : nullptr;
    int const value = copies ? ippGetInteger(copies, 0) : -1;
    ippDelete(response);
    return value;
}

NoCupsScheduler::NoCupsScheduler()
{
    m_dir = fs::temp_directory_path() / ("nv-nocups-" + std::to_string(getpid()));
    fs::create_directories(m_dir);
    // Nothing creates this socket in the new folder, so connecting to it fails.
    point_cups_at((m_dir / "nobody.sock").string());
}

NoCupsScheduler::~NoCupsScheduler()
{
    std::error_code ignored;
    fs::remove_all(m_dir, ignored);
    unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
}

} // namespace nv::test
