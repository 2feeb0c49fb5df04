// Hostile stored products: one with more elements than any window has is refused on
// loading, and bars lying on one another stop the rebuild with a message instead of
// making it run for minutes.
#include <gtest/gtest.h>

#include "construction/model_dialogs.h"
#include "construction/persistence.h"
#include "construction/window_fixtures.h"
#include "platform/messages.h"
#include "platform/user_error.h"
#include "support/db_fixture.h"

using namespace velaris;
using namespace velaris::fixtures;

namespace {

using HostileProductTest = velaris::test::DbTest;

// Stores the rows of a 1000 × 1000 frame with `extra` more frame bars lying on its
// bottom bar, as a damaged or forged database would hold them.
TProductKey storeFrameWithBarsOnTheBottom(db::Engine& engine, Window& w, int extra)
{
    w.frame(0, 0, 1000, 1000);
    for (int i = 0; i < extra; ++i)
        w.add("RAMA", {1000, 0}, {0, 0});
    const TProductKey key{5, 1, 1};
    WriteProductRows(engine, key, w.izd);
    return key;
}

// Loads the product and gives the text of the error it fails with.
QString loadError(db::Engine& engine, Window& w, const TProductKey& key)
{
    TIzdData back(&w.cat, &w.dialogs);
    RecordingMessages messages;
    try {
        LoadProduct(engine, key, back, &messages, true);
    } catch (const UserError& e) {
        return e.text();
    }
    return {};
}

} // namespace

VELARIS_DB_TEST_P(HostileProductTest, TooManyElementsAreRefusedOnLoading)
{
    createSchema();
    Window w;
    const TProductKey key = storeFrameWithBarsOnTheBottom(engine(), w, MaxProductElements - 3);
    EXPECT_EQ(loadError(engine(), w, key),
              QStringLiteral("Изделие 5/1/1 не открыто: число его элементов (2001) больше допустимого (2000)"));
}

VELARIS_DB_TEST_P(HostileProductTest, BarsLyingOnOneAnotherStopTheRebuildWithAMessage)
{
    createSchema();
    Window w;
    const TProductKey key = storeFrameWithBarsOnTheBottom(engine(), w, 600);
    const QString error = loadError(engine(), w, key);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Слишком много профилей лежат друг на друге"))) << error.toStdString();
}

INSTANTIATE_DB_SUITE(HostileProductTest);
