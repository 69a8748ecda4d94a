// The data server's in-place reader of a POST body's JSON parameter on arbitrary bytes: every member it keeps
// must lie inside the body, and its text conversions must hold.
#include "standins/dataserver/JsonParameter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    JsonParameter parameter;
    if (!parameter.parse(body))
        return 0;
    const char *begin = body.constData();
    const char *end = begin + body.size();
    for (const char *name : {"COMANDO", "type", "_parameters"}) {
        const JsonParameter::Value v = parameter.member(name);
        if (!v.text.empty() && (v.text.data() < begin || v.text.data() + v.text.size() > end))
            std::abort();
        (void)v.toText();
    }
    for (const char *name : {"FLoja", "FCd_Medico", "FNm_Medico", "FCRM", "FCd_Procedimento"}) {
        const JsonParameter::Value v = parameter.field(name);
        qint32 n = 0;
        (void)v.toInt32(n);
        (void)v.toText();
    }
    return 0;
}
