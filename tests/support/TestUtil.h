#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace corvat::test {

// Runs the event loop until the condition holds or the time is up; returns the condition.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs the event loop for a while (lets queued callbacks run).
void spin(int milliseconds = 0);

// The bytes of a file under tests/fixtures (e.g. "service-posts/PIN1.json").
QByteArray fixture(const QString& relativePath);

}  // namespace corvat::test

namespace corvat::test {

// The answer body of the recorded GitHub "get a repository" exchange
// (octokit-fixture-org/hello-world: null description and language).
QByteArray githubRepositoryBody();

}  // namespace corvat::test
