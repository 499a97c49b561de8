// A CUPS scheduler and an IPP Everywhere printer of a test's own, in its
// folder and on 127.0.0.1 ports of their own, so that a test prints through
// CUPS for real without the machine's scheduler or printers:
//
//   dbus-daemon    a private bus: ippeveprinter will not start without one
//   ippeveprinter  "Label", keeping every document it receives
//   cupsd          its configuration, state and spool all in the folder,
//                  with the queue "Label" (-m everywhere) as its default
//
// Everything is stopped (by process id) when it goes out of scope.
#pragma once

#include <cups/ipp.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace printtest {

class PrivateCups {
 public:
  explicit PrivateCups(const std::string& folder);
  ~PrivateCups();
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  // Whether all three run and the queue is the default; else Log() says why.
  bool Ready() const { return ready_; }
  std::string Log() const;
  // CUPS_SERVER for a program that should print here.
  std::string Server() const;
  // Runs a CUPS client program (lpadmin, cupsdisable, ...) against the
  // scheduler: its exit status.
  int Run(const std::vector<std::string>& argv);
  // A job's attribute on the scheduler as IPP text ("" when it has none).
  std::string JobAttribute(int job_id, const std::string& name) const;
  // The same of the queue "Label".
  std::string PrinterAttribute(const std::string& name) const;
  // The documents the printer received, as paths.
  std::vector<std::string> Documents() const;

  // The printer goes away (its process ends); the queue stays.
  void EndPrinter();
  // The scheduler's process stops where it is (SIGSTOP), or goes on: it
  // still takes connections, and answers nothing.
  void FreezeScheduler(bool frozen);

 private:
  bool Start();
  std::string Attribute(ipp_op_t operation, const std::string& uri, const std::string& resource,
                        const std::string& name) const;
  pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& log);

  std::string folder_;
  int cups_port_ = 0, printer_port_ = 0;
  std::vector<pid_t> daemons_;  // dbus-daemon, ippeveprinter, cupsd; -1 once ended
  bool ready_ = false;
  std::string failure_;
};

}  // namespace printtest
