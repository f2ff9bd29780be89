/*
 * Tests how error objects are built, stored through an out parameter, searched and printed. An
 * error can carry another one as its object, and several cases rely on that chain: the network
 * search has to look through the wrapper, and the detailed text has to include the inner error.
 * The printed forms are compared as whole strings, so a change in spacing or in the order of the
 * entries fails here.
 */
#include "foundation/error/error.h"

#include <gtest/gtest.h>

using namespace skl::foundation;

namespace {

// Fixes the line at 10 and the reason at "r", the values that reappear in the expected texts
// further down.
QXError make(const QString& domain, qint64 code, const QVariant& object = {}) {
    return QXError::errorWithDomain_code_lineNumber_localizedFailureReason_object(domain, code, 10, QStringLiteral("r"),
                                                                                  object);
}

}  // namespace

TEST(ErrorObjects, UserInformation) {
    const QVariantMap info = QXError::dictionaryWithLocalizedFailureReason_lineNumber_object(QString(), 75, QVariant());
    // An invalid object adds no entry, leaving only line and reason.
    EXPECT_EQ(info.size(), 2);
    EXPECT_EQ(info.value(QXError::kLineNumberKey).toString(), QStringLiteral("75"));
    EXPECT_EQ(info.value(QXError::kLocalizedFailureReasonKey).toString(), QStringLiteral(""));
    // A null reason must be stored as an empty string. The comparison above can't show that, since
    // QString treats null and empty as equal.
    EXPECT_FALSE(info.value(QXError::kLocalizedFailureReasonKey).toString().isNull());
}

TEST(ErrorObjects, OutParameterRules) {
    // Within this test the lambda hides the helper of the same name. Its result tells whether an
    // error was stored.
    auto make = [](QXError* out, bool check, qint64 code) {
        return QXError::makeError_withDomain_code_lineNumber_object_checkHasError_throwWhenDebug_format(
            out, QStringLiteral("D"), code, 1, {}, check, true, QStringLiteral("reason %1").arg(code));
    };
    // With no place to store the error the call reports false.
    EXPECT_FALSE(make(nullptr, false, 1));
    QXError slot;
    EXPECT_TRUE(make(&slot, true, 1));
    EXPECT_FALSE(make(&slot, true, 2));  // the first error wins
    EXPECT_EQ(slot.code(), 1);
    // With the check off, an error already in the slot doesn't block the new one.
    EXPECT_TRUE(make(&slot, false, 3));  // replaced
    EXPECT_EQ(slot.code(), 3);
    EXPECT_EQ(slot.localizedFailureReason(), QStringLiteral("reason 3"));
}

TEST(ErrorObjects, FindNetworkErrorTable) {
    // Domain and code must match together: -1200 is found under NSURLErrorDomain but not under
    // kCFErrorDomainCFNetwork, and -1009 under an unrelated domain is not found.
    struct Case {
        const char* domain;
        qint64 code;
        bool nested;
        bool found;
    } cases[] = {
        {"NSURLErrorDomain", -1009, false, true},     {"kCFErrorDomainCFNetwork", -1001, true, true},
        {"NSURLErrorDomain", -1200, true, true},      {"kCFErrorDomainCFNetwork", -1200, false, false},
        {"com.google.HTTPStatus", -1005, true, true}, {"com.google.HTTPStatus", 404, false, false},
        {"QXSQLiteController", -1009, false, false},
    };
    for (const Case& c : cases) {
        QXError inner = make(QString::fromUtf8(c.domain), c.code);
        QXError outer = c.nested ? make(QStringLiteral("Outer"), 1, QVariant::fromValue(inner)) : inner;
        const QXError found = outer.findNetworkError();
        EXPECT_EQ(!found.isNull(), c.found) << c.domain << " " << c.code;
        if (c.found) {
            // The search returns the inner error itself, not the wrapper that carries it.
            EXPECT_EQ(found, inner);
        }
    }
    EXPECT_TRUE(QXError().findNetworkError().isNull());
    EXPECT_FALSE(make(QXError::kStorageDomainSQLite, 13).findStorageError().isNull());
}

TEST(ErrorObjects, AlertMessageFallsBackToDescription) {
    EXPECT_EQ(make(QStringLiteral("D"), 1).alertMessage(), QStringLiteral("r"));
    // A reason that is present but empty must not win over the description.
    const QXError described(QStringLiteral("D"), 4,
                            {{QXError::kLocalizedFailureReasonKey, QString()},
                             {QXError::kLocalizedDescriptionKey, QStringLiteral("shown")}});
    EXPECT_EQ(described.alertMessage(), QStringLiteral("shown"));
    // With neither reason nor description the text is built from domain and code.
    EXPECT_EQ(QXError(QStringLiteral("D"), 4).alertMessage(),
              QStringLiteral("The operation couldn’t be completed. (D error 4.)"));
}

TEST(ErrorObjects, DetailDescription) {
    const QXError plain = QXError::errorWithDomain_code_lineNumber_localizedFailureReason_object(
        QStringLiteral("NSFileManager"), 1, 75, QStringLiteral("Operation Failed"), {});
    EXPECT_EQ(plain.detailDescription(),
              QStringLiteral("{Error Domain=NSFileManager Code=1 \"Operation Failed\" UserInfo={Line=75, "
                             "Reason=Operation Failed}}"));
    // Without user information the UserInfo part is left out, and the missing reason still prints
    // as a pair of quotes.
    EXPECT_EQ(QXError(QStringLiteral("D"), 2).detailDescription(), QStringLiteral("{Error Domain=D Code=2 \"\"}"));

    const QXError google(QStringLiteral("com.google.HTTPStatus"), 500, {{QXError::kDataKey, QByteArray("busy")}});
    EXPECT_EQ(google.googleDescription(),
              QStringLiteral("Error Domain=com.google.HTTPStatus Code=500 UserInfo=\"busy\""));
    const QXError chained = make(QStringLiteral("Outer"), 1, QVariant::fromValue(google));
    // The carried error appears as SubError, in the same form that googleDescription() gave above.
    EXPECT_EQ(chained.detailDescription(),
              QStringLiteral("{Error Domain=Outer Code=1 \"r\" UserInfo={Line=10, SubError=Error "
                             "Domain=com.google.HTTPStatus Code=500 UserInfo=\"busy\", Reason=r}}"));
    // Printed on its own through detailDescription(), the same error shows its bytes as a data
    // entry.
    EXPECT_TRUE(google.detailDescription().contains(QStringLiteral("data=busy")));
}
