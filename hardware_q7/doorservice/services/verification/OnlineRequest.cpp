#include "hardware_q7/doorservice/services/verification/OnlineRequest.h"

#include "hardware_q7/doorservice/services/verification/OnlineVerification.h"
#include "hardware_q7/doorservice/utility/UrlText.h"
#include "platform/Text.h"

namespace Q7 {
namespace {

bool isFormSyntax(unsigned char byte) {
    return byte == '%' || byte == '&' || byte == '+' || byte < 0x20 || byte == 0x7F;
}

} // namespace

std::string signedData(const SignedRequestTexts& texts, std::string_view cardNo) {
    const std::string signature =
        md5Hex(asBytes(texts.documentType + std::string{cardNo} + texts.organisation + texts.key));
    return percentEncoded(texts.documentType) + "|" + percentEncoded(cardNo) + "|" +
           percentEncoded(texts.organisation) + "|" + signature;
}

std::string signedRequestUrl(const SignedRequestTexts& texts, std::string_view cardNo) {
    return platform::fillTemplate(texts.urlTemplate, {signedData(texts, cardNo)});
}

std::string cardQueryUrl(std::string_view urlTemplate, std::string_view cardNo) {
    return platform::fillTemplate(urlTemplate, {percentEncoded(cardNo)});
}

std::string formEncoded(std::string_view value) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (isFormSyntax(byte))
            encoded.append({'%', digits[byte >> 4], digits[byte & 0x0F]});
        else
            encoded += c;
    }
    return encoded;
}

std::string cardForm(std::string_view cardNo) {
    return "data=" + formEncoded(cardNo);
}

std::string holderForm(const PassRecord& record) {
    const DeviceBlock& device = record.device;
    std::string form = "data=";
    const char* separator = "";
    for (const std::string* field :
         {&record.cardNo, &record.name, &record.sex, &record.nation, &record.birthday, &record.address,
          &record.validFrom, &record.validTo, &record.issuer, &device.deviceId, &device.deviceName, &device.reader,
          &device.direction, &device.door, &device.resultCode}) {
        form.append(separator).append(formEncoded(*field));
        separator = "|";
    }
    return form;
}

std::string holderFormWithPhoto(const PassRecord& record, std::string_view photoBase64) {
    return holderForm(record).append("|").append(photoBase64);
}

} // namespace Q7
