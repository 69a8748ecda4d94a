/*
 * Turns any entity record into the marshaller's JSON text by walking its RecordClass properties in
 * order and reading each one through its stored reader.
 */
#include "client/registries/UConversaoJsonObject.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// A JSON string literal, escaped by Qt's writer.
QByteArray jsonString(const QString &text)
{
    // Wrapping the text in a one-element array lets Qt escape it; cutting the brackets keeps the
    // quoted literal, so a"b becomes "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

std::optional<QByteArray> TConvertObjeto::Marshal(const TFuncoes_BD &record)
{
    try {
        const RecordClass &recordClass = record.recordClass();
        // The id is 1 for every record.
        QByteArray json = R"({"type":)" + jsonString(recordClass.qualifiedName()) + R"(,"id":1,"fields":{)";
        bool first = true;
        for (const RecordProperty &p : recordClass.properties) {
            if (!first)
                json += ',';
            first = false;
            json += jsonString(p.field) + ':';
            const QVariant value = p.read(record);
            if (p.type == PropertyType::Integer)
                json += QByteArray::number(value.toInt());
            else
                json += jsonString(value.toString());
        }
        json += "}}";
        return json;
    } catch (...) {
        // The marshaller's failures yield no value.
        return std::nullopt;
    }
}
