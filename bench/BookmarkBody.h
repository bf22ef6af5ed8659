#pragma once

#include <QByteArray>

namespace corvat::bench {

// A posts/all answer of `count` bookmarks as the service sends it: about 330 bytes a bookmark,
// 2.6 tags a bookmark drawn from `tagCount` distinct tags (a few common, most rare).
// `changedEvery` > 0 gives every n-th bookmark a new title and change signature.
QByteArray makeAllPostsBody(int count, int tagCount = 10000, int changedEvery = 0);

// The body given with --body=FILE on the command line, when one was.
QByteArray& bodyFromCommandLine();

}  // namespace corvat::bench
