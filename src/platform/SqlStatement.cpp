/*
 * Binds a model attribute to a statement parameter, choosing the SQLite type by the alternative
 * the variant holds.
 */
#include "platform/SqlStatement.h"

namespace corvat {

void SqlStatement::bind(int parameter, const AttributeValue& value) {
    if (const auto* text = std::get_if<QString>(&value)) {
        // A null QString counts as empty too; both are stored as text of length zero, not as NULL.
        if (text->isEmpty()) {
            sqlite3_bind_text(statement_, parameter, "", 0, SQLITE_STATIC);
        } else {
            sqlite3_bind_text16(statement_, parameter, text->utf16(), int(text->size() * sizeof(char16_t)),
                                SQLITE_STATIC);
        }
    } else if (const auto* digest = std::get_if<HexDigest>(&value)) {
        char digits[HexDigest::kTextSize];
        digest->write(digits);
        // The digits live in this block alone, so SQLite has to copy them.
        sqlite3_bind_text(statement_, parameter, digits, int(HexDigest::kTextSize), SQLITE_TRANSIENT);
    } else if (const auto* number = std::get_if<double>(&value)) {
        sqlite3_bind_double(statement_, parameter, *number);
    } else if (const auto* flag = std::get_if<bool>(&value)) {
        sqlite3_bind_int(statement_, parameter, *flag ? 1 : 0);
    } else {
        sqlite3_bind_null(statement_, parameter);
    }
}

}  // namespace corvat
