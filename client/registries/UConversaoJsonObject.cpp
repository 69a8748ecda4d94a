#include "client/registries/UConversaoJsonObject.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// A JSON string literal, escaped by Qt's writer.
QByteArray textoJson(const QString &texto)
{
    const QByteArray arr = QJsonDocument(QJsonArray{texto}).toJson(QJsonDocument::Compact);
    return arr.mid(1, arr.size() - 2);
}

} // namespace

std::optional<QByteArray> TConvertObjeto::Marshal(const TFuncoes_BD &objeto)
{
    try {
        const TClasseRegistro &classe = objeto.Classe();
        QByteArray json = R"({"type":)" + textoJson(classe.NomeQualificado()) + R"(,"id":1,"fields":{)";
        bool primeiro = true;
        for (const TPropriedade &p : classe.Propriedades) {
            if (!primeiro)
                json += ',';
            primeiro = false;
            json += textoJson(p.Campo) + ':';
            const QVariant valor = p.Ler(objeto);
            if (p.Tipo == TipoPropriedade::Inteiro)
                json += QByteArray::number(valor.toInt());
            else
                json += textoJson(valor.toString());
        }
        json += "}}";
        return json;
    } catch (...) {
        // The marshaller's failures yield no value.
        return std::nullopt;
    }
}
