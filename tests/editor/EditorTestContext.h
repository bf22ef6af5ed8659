#pragma once

#include "support/TestHttpServer.h"
#include "support/store/StoreTestContext.h"

#include <QStringList>

namespace corvat::test {

// The test server the editor's service client is aimed at; made first, so that it listens before
// the context's clients are made.
struct EditorTestServer {
    EditorTestServer() { server.listen(); }
    TestHttpServer server;
};

// A store test context with its own test server, the settings the editor reads cleared.
class EditorTestContext : private EditorTestServer, public StoreTestContext {
public:
    EditorTestContext();

    // Stores tags with these titles, in this order.
    void storeTags(const QStringList& titles);
    // Answers posts/suggest with one list of these titles.
    void serveSuggestions(const QStringList& titles, int delayMs = 0);

    using EditorTestServer::server;
};

// Sets the two add-mode settings of the suite.
void setNewPostDefaults(bool makePrivate, bool makeUnread);

}  // namespace corvat::test
