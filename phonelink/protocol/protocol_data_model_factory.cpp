/*
 * Turns the bytes of a received package into the message model for its category. The package is
 * checked first; its category and encoding bytes then select a variant alternative, an empty model
 * of that kind is made, and the model reads its own fields from the same bytes.
 */
#include "phonelink/protocol/protocol_data_model_factory.h"

#include <array>
#include <utility>

namespace skl::protocol {

namespace {

template <size_t... I>
constexpr auto EmptyModelMakers(std::index_sequence<I...>) {
    return std::array<SKLProtocolModel (*)(), sizeof...(I)>{[] { return SKLProtocolModel(std::in_place_index<I>); }...};
}

constexpr auto kEmptyModels = EmptyModelMakers(std::make_index_sequence<std::variant_size_v<SKLProtocolModel>>());

}  // namespace

SKLProtocolModel SKLProtocolDataModelFactory::emptyModel(size_t modelIndex) {
    // An index past the table gives the variant's first alternative, the header-only model.
    return modelIndex < kEmptyModels.size() ? kEmptyModels[modelIndex]() : SKLProtocolModel();
}

std::optional<SKLProtocolModel> SKLProtocolDataModelFactory::modelWithByteData(ByteView package,
                                                                               PackageProblem* problem) {
    PackageProblem found = CheckPackage(package);
    std::optional<SKLProtocolModel> model;
    if (found == PackageProblem::None) {
        // Bytes 1 and 2 are read only after CheckPackage reported None.
        model = emptyModel(ModelIndexForCategory(package[1], package[2]));
        if (!std::visit([package](SKLProtocolDataModel& m) { return m.initWithByteData(package); }, *model)) {
            model.reset();
            found = PackageProblem::BadContent;
        }
    }
    if (problem) *problem = found;
    return model;
}

std::unique_ptr<SKLProtocolDataModel> SKLProtocolDataModelFactory::dataModelWithByteData(ByteView package,
                                                                                         PackageProblem* problem) {
    std::optional<SKLProtocolModel> model = modelWithByteData(package, problem);
    if (!model) return nullptr;
    return std::visit(
        [](auto& m) -> std::unique_ptr<SKLProtocolDataModel> {
            // The decayed type is the concrete model, so the move does not slice it to the base.
            return std::make_unique<std::decay_t<decltype(m)>>(std::move(m));
        },
        *model);
}

}  // namespace skl::protocol
