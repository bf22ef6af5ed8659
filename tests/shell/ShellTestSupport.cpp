/*
 * Blocking keychain helpers and a script writer for the shell tests. Each keychain helper starts
 * an asynchronous call, then sits in waitUntil until the callback has filled a local variable or
 * the limit of 10000 is reached.
 */
#include "ShellTestSupport.h"

#include "store/CVTDefaults.h"

#include "platform/KeychainStore.h"
#include "platform/UserDefaults.h"

#include "support/TestUtil.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace corvat::test {

bool writeKeychain(const QString& service, const QString& account, const QString& secret) {
    // Left empty until the callback runs, so a reply of false differs from no reply while waiting;
    // at the end both return false.
    std::optional<bool> ok;
    KeychainStore::writePassword(secret, service, account, [&](bool result) { ok = result; });
    waitUntil([&] { return ok.has_value(); }, 10000);
    return ok.value_or(false);
}

// An empty result means either that the callback gave no password or that no callback came in
// time.
std::optional<QString> readKeychain(const QString& service, const QString& account) {
    bool done = false;
    std::optional<QString> answer;
    KeychainStore::readPassword(service, account, [&](std::optional<QString> password) {
        answer = std::move(password);
        done = true;
    });
    waitUntil([&] { return done; }, 10000);
    return answer;
}

QString writeBrowserScript(const QTemporaryDir& dir, const std::optional<QString>& url, const QString& title) {
    const QString path = dir.filePath(u"browser"_s);
    QFile script(path);
    script.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The marker is touched before the page is printed or the script exits with 1, so it proves
    // the script ran in either case.
    QByteArray text = "#!/bin/sh\ntouch '" + dir.filePath(u"asked"_s).toUtf8() + "'\n";
    if (url) text += "printf '%s\\n%s\\n' '" + url->toUtf8() + "' '" + title.toUtf8() + "'\n";
    else text += "exit 1\n";
    script.write(text);
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

}  // namespace corvat::test
