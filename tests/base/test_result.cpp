// A Result hands its value over, or throws its failure as it came: the subclass and its
// message, so the caller that decides nothing still reports the reason.
#include "base/result.h"

#include <gtest/gtest.h>

namespace {

class KindedFailure : public trov::Error {
public:
    KindedFailure(int kind, const QString& message) : Error(message), kind(kind) {}
    int kind;
};

} // namespace

TEST(Result, GivesItsValueOrThrowsItsFailureAsItCame) {
    const trov::Result<QString, KindedFailure> good(QStringLiteral("answer"));
    ASSERT_TRUE(good);
    EXPECT_EQ(good.value(), QStringLiteral("answer"));

    trov::Result<QString, KindedFailure> bad(KindedFailure(7, QStringLiteral("no answer in time")));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.failure().kind, 7);
    try {
        (void)std::move(bad).value();
        ADD_FAILURE() << "a failed result gave a value";
    } catch (const KindedFailure& failure) {
        EXPECT_EQ(failure.kind, 7);
        EXPECT_EQ(failure.message(), QStringLiteral("no answer in time"));
    }
}

TEST(Result, AStepWithoutAValueIsDoneOrThrowsItsFailure) {
    const trov::Result<void> done;
    ASSERT_TRUE(done);
    EXPECT_NO_THROW(done.value());

    const trov::Result<void, KindedFailure> failed(KindedFailure(3, QStringLiteral("locked")));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.failure().message(), QStringLiteral("locked"));
    EXPECT_THROW(failed.value(), KindedFailure);
}
