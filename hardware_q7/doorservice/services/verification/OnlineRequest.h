#pragma once

#include "hardware_q7/doorservice/services/records/PassRecord.h"

#include <string>
#include <string_view>

// The requests of the online check, made from their settings and the record alone. Values from outside go into a
// URL percent-encoded, and into a form with only what would change the form's meaning encoded.
namespace Q7 {

// The texts of the signed request of application 5.
struct SignedRequestTexts {
    std::string documentType; // `[app5] zjlx`
    std::string organisation; // `[app5] jgdm`
    std::string urlTemplate;  // `[app5] online-url`, whose "%s" takes the signed data
    std::string key;          // the shared secret: only the signature leaves the process
};

// zjlx|card|jgdm|signature, the signature being the MD5 digest of the four texts (the key last) as they are, put
// one after the other. The three values are percent-encoded, the separators not.
std::string signedData(const SignedRequestTexts& texts, std::string_view cardNo);

// The URL of the signed request.
std::string signedRequestUrl(const SignedRequestTexts& texts, std::string_view cardNo);

// The URL template with the card number in its "%s".
std::string cardQueryUrl(std::string_view urlTemplate, std::string_view cardNo);

// "%", "&", "+" and the control bytes as "%" and two upper-case hexadecimal digits; everything else as it is.
std::string formEncoded(std::string_view value);

// "data=" and the card number.
std::string cardForm(std::string_view cardNo);

// "data=" and the holder's fifteen fields between "|": the card number, the person's texts of the ID card and the
// controller's part.
std::string holderForm(const PassRecord& record);

// The same, then "|" and the photo's Base64 text, which is empty when there is no photo.
std::string holderFormWithPhoto(const PassRecord& record, std::string_view photoBase64);

} // namespace Q7
