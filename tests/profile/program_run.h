// Runs one of the player's programs (zavik, zavik-run) to its end for the profile's tests:
// its exit status (-1 when it did not exit normally) and what it wrote.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

namespace zavik::test {

struct ProgramResult {
  int status = -1;
  std::string out, err;
};

inline ProgramResult RunProgram(const char* program, const QStringList& args) {
  QProcess proc;
  proc.start(QString::fromLatin1(program), args);
  proc.waitForFinished(120000);
  ProgramResult r;
  r.status = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
  r.out = proc.readAllStandardOutput().toStdString();
  r.err = proc.readAllStandardError().toStdString();
  return r;
}

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace zavik::test
