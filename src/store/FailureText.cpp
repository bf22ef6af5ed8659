/*
 * Turns a numeric failure code into a text from the string table. Codes of the service client and
 * of the transport share one switch, so their values must stay distinct: two equal case labels
 * would not compile.
 */
#include "store/FailureText.h"

#include "store/CVTAPIClient.h"

#include "platform/HTTPClient.h"
#include "platform/StringTable.h"

namespace corvat {

QString FailureText::reason(int code) {
    switch (code) {
    case KCVTErrorUnknown: return StringTable::text("Failure_Refused");
    case KCVTErrorInvalidResponse: return StringTable::text("Failure_Unreadable_Answer");
    case KCVTErrorMissingURL: return StringTable::text("Failure_Missing_Url");
    case KCVTErrorMissingTitle: return StringTable::text("Failure_Missing_Title");
    case KCVTErrorStoreNotSaved: return StringTable::text("Failure_Store_Not_Saved");
    case HTTPError::Offline: return StringTable::text("Failure_Offline");
    case HTTPError::CannotConnect: return StringTable::text("Failure_Cannot_Connect");
    case HTTPError::TimedOut: return StringTable::text("Failure_Timed_Out");
    case HTTPError::BadStatus: return StringTable::text("Failure_Bad_Status");
    case HTTPError::SecureConnectionFailed: return StringTable::text("Failure_Secure_Connection");
    // A code with no case of its own still gets a text, with its number put in the entry's place
    // marker.
    default: return StringTable::text("Failure_Other").arg(code);
    }
}

}  // namespace corvat
