/*
 * Prepares the store, the settings and the suggestion answers that the editor tests start from.
 */
#include "EditorTestContext.h"

#include "store/CVTDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace corvat::test {

// The server base is constructed first, so its address is known here. The trailing slash of v1/
// lets relative endpoint names resolve below it.
EditorTestContext::EditorTestContext() : StoreTestContext(server.baseUrl().resolved(QUrl(QStringLiteral("v1/")))) {
    setNewPostDefaults(false, false);
}

void EditorTestContext::storeTags(const QStringList& titles) {
    for (const QString& title : titles) {
        const auto tag = Tag::insert(*store);
        tag->setTitle(title);
        tag->setUser(user.get());
    }
    // A failed assertion returns from this method alone; the calling test goes on.
    ASSERT_TRUE(store->saveAndWait());
}

void EditorTestContext::serveSuggestions(const QStringList& titles, int delayMs) {
    // The service's shape: an array of two objects, popular and recommended. The titles go into
    // the second.
    const QJsonArray answer{QJsonObject{{QStringLiteral("popular"), QJsonArray()}},
                            QJsonObject{{QStringLiteral("recommended"), QJsonArray::fromStringList(titles)}}};
    TestHttpServer::Response response;
    response.body = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    response.delayMs = delayMs;
    server.serve("/v1/posts/suggest", response);
}

void setNewPostDefaults(bool makePrivate, bool makeUnread) {
    const auto suite = CVTDefaults::suite();
    suite->setBool(KCVTDefaultsSetPostPrivate, makePrivate);
    suite->setBool(KCVTDefaultsSetPostUnread, makeUnread);
    suite->synchronize();
}

}  // namespace corvat::test
