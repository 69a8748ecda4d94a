#pragma once

#include "client/registries/UClass_Atributos.h"

#include <QByteArray>
#include <optional>
#include <type_traits>

// Entity records to the object marshaller's JSON: {"type":"unit.class","id":1,"fields":{...}}, fields by
// their F names in declaration order, text as strings, integers as numbers. Built as text because the member
// order is part of the format (QJsonObject would sort the keys).
class TConvertObjeto
{
public:
    // UTF-8 JSON text; no value when the record cannot be marshalled.
    template <typename T> static std::optional<QByteArray> ObjetoParaJSON(const T &objeto)
    {
        static_assert(std::is_base_of_v<TFuncoes_BD, T>, "entity records only");
        return Marshal(objeto);
    }

private:
    static std::optional<QByteArray> Marshal(const TFuncoes_BD &record);
};
