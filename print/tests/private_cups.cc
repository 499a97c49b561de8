#include "print/tests/private_cups.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

extern char** environ;

namespace printtest {
namespace {

constexpr auto kStartLimit = std::chrono::seconds(20);

int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  close(s);
  return port;
}

bool Listening(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// Waits for what a daemon should bring about, in short polls; false at the
// limit or when `gone` says the daemon ended.
bool WaitUntil(const std::function<bool()>& done, const std::function<bool()>& gone) {
  const auto limit = std::chrono::steady_clock::now() + kStartLimit;
  while (!done()) {
    if (gone() || std::chrono::steady_clock::now() > limit) return false;
    poll(nullptr, 0, 10);
  }
  return true;
}

bool Ended(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::string CupsdConf(int port, const std::string& folder) {
  return "Listen 127.0.0.1:" + std::to_string(port) + "\nListen " + folder +
         "/cups.sock\n"
         "LogLevel info\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
         "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>\n";
}

// Every file the scheduler keeps lies in the folder, its printcap too.
std::string CupsFilesConf(const std::string& f) {
  return "ServerRoot " + f + "\nStateDir " + f + "/state\nCacheDir " + f + "/cache\nRequestRoot " + f +
         "/spool\nTempDir " + f + "/tmp\nErrorLog " + f + "/log/error_log\nAccessLog " + f +
         "/log/access_log\nPageLog " + f + "/log/page_log\nPrintcap " + f +
         "/printcap\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n";
}

}  // namespace

PrivateCups::PrivateCups(const std::string& folder) : folder_(folder + "/cups") { ready_ = Start(); }

PrivateCups::~PrivateCups() {
  for (auto it = daemons_.rbegin(); it != daemons_.rend(); ++it) {
    if (*it < 0) continue;
    kill(*it, SIGTERM);
    kill(*it, SIGCONT);  // a frozen one too
    waitpid(*it, nullptr, 0);
  }
}

void PrivateCups::EndPrinter() {
  constexpr std::size_t kPrinter = 1;
  if (daemons_.size() <= kPrinter || daemons_[kPrinter] < 0) return;
  kill(daemons_[kPrinter], SIGKILL);
  waitpid(daemons_[kPrinter], nullptr, 0);
  daemons_[kPrinter] = -1;
}

void PrivateCups::FreezeScheduler(bool frozen) {
  constexpr std::size_t kScheduler = 2;
  if (daemons_.size() > kScheduler && daemons_[kScheduler] > 0) kill(daemons_[kScheduler], frozen ? SIGSTOP : SIGCONT);
}

pid_t PrivateCups::Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& log) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  for (const std::string& e : env) {
    const std::string name = e.substr(0, e.find('=') + 1);
    std::erase_if(environment, [&](const std::string& old) { return old.rfind(name, 0) == 0; });
    environment.push_back(e);
  }
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool PrivateCups::Start() {
  namespace fs = std::filesystem;
  for (const char* sub : {"", "/state", "/cache", "/spool", "/tmp", "/log", "/documents"}) {
    fs::create_directories(folder_ + sub);
  }
  // The scheduler runs its filters as the user lp, which must reach them.
  for (std::string p = folder_; p.size() > 1; p = fs::path(p).parent_path()) {
    if (p == "/tmp") break;
    chmod(p.c_str(), 0755);
  }
  cups_port_ = FreePort();
  printer_port_ = FreePort();
  const std::string bus = "unix:path=" + folder_ + "/bus";
  const std::string log = folder_ + "/log/daemons";

  const pid_t dbus = Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + bus}, {}, log);
  if (dbus < 0) return failure_ = "cannot start dbus-daemon", false;
  daemons_.push_back(dbus);
  if (!WaitUntil([&] { return fs::exists(folder_ + "/bus"); }, [&] { return Ended(dbus); })) {
    return failure_ = "dbus-daemon did not start", false;
  }

  // "localhost" so that it listens on both loopback addresses, as it
  // insists; a print command that does nothing finishes each job at once.
  const pid_t printer =
      Spawn({"ippeveprinter", "-p", std::to_string(printer_port_), "-n", "localhost", "-d", folder_ + "/documents",
             "-k", "-f", "application/pdf", "-r", "off", "-c", "/bin/true", "Label"},
            {"DBUS_SYSTEM_BUS_ADDRESS=" + bus, "DBUS_SESSION_BUS_ADDRESS=" + bus}, log);
  if (printer < 0) return failure_ = "cannot start ippeveprinter", false;
  daemons_.push_back(printer);
  if (!WaitUntil([&] { return Listening(printer_port_); }, [&] { return Ended(printer); })) {
    return failure_ = "ippeveprinter did not start", false;
  }

  WriteFile(folder_ + "/cupsd.conf", CupsdConf(cups_port_, folder_));
  WriteFile(folder_ + "/cups-files.conf", CupsFilesConf(folder_));
  const pid_t cupsd = Spawn({"cupsd", "-f", "-c", folder_ + "/cupsd.conf", "-s", folder_ + "/cups-files.conf"},
                            {"DBUS_SYSTEM_BUS_ADDRESS=" + bus}, log);
  if (cupsd < 0) return failure_ = "cannot start cupsd", false;
  daemons_.push_back(cupsd);
  if (!WaitUntil([&] { return Listening(cups_port_); }, [&] { return Ended(cupsd); })) {
    return failure_ = "cupsd did not start", false;
  }
  const std::string uri = "ipp://localhost:" + std::to_string(printer_port_) + "/ipp/print";
  if (Run({"lpadmin", "-p", "Label", "-E", "-v", uri, "-m", "everywhere"}) != 0) {
    return failure_ = "lpadmin could not add the queue", false;
  }
  if (Run({"lpadmin", "-d", "Label"}) != 0) return failure_ = "lpadmin could not make it the default", false;
  return true;
}

std::string PrivateCups::Server() const { return "127.0.0.1:" + std::to_string(cups_port_); }

int PrivateCups::Run(const std::vector<std::string>& argv) {
  const pid_t pid = Spawn(argv, {"CUPS_SERVER=" + Server(), "HOME=" + folder_}, folder_ + "/log/clients");
  int status = -1;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string PrivateCups::Attribute(ipp_op_t operation, const std::string& uri, const std::string& resource,
                                   const std::string& name) const {
  http_t* http = httpConnect2("127.0.0.1", cups_port_, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 10000, nullptr);
  if (http == nullptr) return "";
  ipp_t* request = ippNewRequest(operation);
  const char* uri_name = operation == IPP_OP_GET_JOB_ATTRIBUTES ? "job-uri" : "printer-uri";
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, uri_name, nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ipp_t* response = cupsDoRequest(http, request, resource.c_str());
  std::string value;
  if (ipp_attribute_t* a = ippFindAttribute(response, name.c_str(), IPP_TAG_ZERO)) {
    char text[1024];
    ippAttributeString(a, text, sizeof text);
    value = text;
  }
  ippDelete(response);
  httpClose(http);
  return value;
}

std::string PrivateCups::JobAttribute(int job_id, const std::string& name) const {
  const std::string uri = "ipp://127.0.0.1:" + std::to_string(cups_port_) + "/jobs/" + std::to_string(job_id);
  return Attribute(IPP_OP_GET_JOB_ATTRIBUTES, uri, "/jobs/", name);
}

std::string PrivateCups::PrinterAttribute(const std::string& name) const {
  const std::string uri = "ipp://127.0.0.1:" + std::to_string(cups_port_) + "/printers/Label";
  return Attribute(IPP_OP_GET_PRINTER_ATTRIBUTES, uri, "/", name);
}

std::vector<std::string> PrivateCups::Documents() const {
  std::vector<std::string> paths;
  // ".prn" files are what the printer's print command (true) made of them.
  for (const auto& e : std::filesystem::directory_iterator(folder_ + "/documents")) {
    if (e.path().extension() != ".prn") paths.push_back(e.path());
  }
  return paths;
}

std::string PrivateCups::Log() const {
  std::ostringstream out;
  out << failure_ << "\n";
  for (const char* name : {"/log/daemons", "/log/clients", "/log/error_log"}) {
    std::ifstream in(folder_ + name);
    out << "--- " << name << "\n" << in.rdbuf();
  }
  return out.str();
}

}  // namespace printtest
