// The network: its output by the sigmoid rule, the verdict's edge at one half, and reading only
// complete files of the training library's form.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "content_check/model.h"
#include "content_check/network.h"

namespace corvexa::content_check {
namespace {

using nlohmann::json;

// A network file of the library's form: `inputs`-`hidden`-1, every hidden neuron with the
// same bias and weights `weight`, the output neuron with `output_bias` and weights `output_weight`.
json network_file(int inputs, int hidden, double weight, double output_bias, double output_weight) {
    // Empty objects: the reader checks only how many members the input layer has.
    json input_layer = json::object();
    for (int i = 0; i < inputs; ++i) {
        input_layer[std::to_string(i)] = json::object();
    }
    json hidden_layer = json::object();
    for (int j = 0; j < hidden; ++j) {
        json weights = json::object();
        for (int i = 0; i < inputs; ++i) {
            weights[std::to_string(i)] = weight;
        }
        // Each hidden bias is `-weight`, so with every input off a hidden neuron's sum is
        // `-weight`.
        hidden_layer[std::to_string(j)] = {{"bias", -weight}, {"weights", weights}};
    }
    json output_weights = json::object();
    for (int j = 0; j < hidden; ++j) {
        output_weights[std::to_string(j)] = output_weight;
    }
    // `trainOpts` is not read by `read_network`; it shows that unknown keys are ignored.
    return {{"sizes", {inputs, hidden, 1}},
            {"layers",
             {input_layer,
              hidden_layer,
              {{"0", {{"bias", output_bias}, {"weights", output_weights}}}}}},
            {"outputLookup", false},
            {"inputLookup", false},
            {"activation", "sigmoid"},
            {"trainOpts", {{"iterations", 10000}}}};
}

// If reading fails, the expectation reports it; `std::get` then throws, which ends the test.
Network read(const json& file, std::size_t inputs) {
    auto network = read_network(file.dump(), inputs);
    EXPECT_TRUE(std::holds_alternative<Network>(network));
    return std::get<Network>(network);
}

TEST(Network, OutputIsTheSigmoidOfTheWeightedHiddenSigmoids) {
    // 3 inputs, 2 hidden neurons with weights 2 and bias -2, and an output neuron with bias -1 and
    // weights 1.5.
    const Network network = read(network_file(3, 2, 2.0, -1.0, 1.5), 3);
    const auto sigmoid = [](double s) { return 1.0 / (1.0 + std::exp(-s)); };
    // Hidden sum: bias -2 plus 2 per input that is on.
    const std::uint8_t none[] = {0, 0, 0};
    const std::uint8_t two[] = {1, 0, 1};
    // With nothing on, each hidden sum is -2, so the output is sigmoid(-1 + 2 × 1.5 ×
    // sigmoid(-2)).
    EXPECT_DOUBLE_EQ(evaluate(network, none), sigmoid(-1.0 + 2 * 1.5 * sigmoid(-2.0)));
    // Two inputs on give each hidden sum -2 + 2 + 2 = 2.
    EXPECT_DOUBLE_EQ(evaluate(network, two), sigmoid(-1.0 + 2 * 1.5 * sigmoid(2.0)));
}

TEST(Network, ExactlyOneHalfAllowsAndAnythingAboveDenies) {
    EXPECT_EQ(verdict_of(0.5), Verdict::Allow);
    // The smallest double above 0.5 already denies.
    EXPECT_EQ(verdict_of(std::nextafter(0.5, 1.0)), Verdict::Deny);
    EXPECT_EQ(verdict_of(0.0), Verdict::Allow);
    // A network whose output sum is zero gives exactly one half.
    const Network zero = read(network_file(2, 4, 0.0, 0.0, 0.0), 2);
    const std::uint8_t on[] = {1, 1};
    EXPECT_EQ(evaluate(zero, on), 0.5);
    EXPECT_EQ(verdict_of(evaluate(zero, on)), Verdict::Allow);
    // An output bias of 1e-9 puts the output just above one half, which denies.
    const Network above = read(network_file(2, 4, 0.0, 1e-9, 0.0), 2);
    EXPECT_EQ(verdict_of(evaluate(above, on)), Verdict::Deny);
}

struct Damage {
    const char* name;
    std::function<void(json&)> apply;
};

class DamagedNetwork : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedNetwork, IsRefusedWhole) {
    // An undamaged 3-2-1 file that reads successfully, so each case fails only because of its own
    // damage.
    json file = network_file(3, 2, 1.0, 0.0, 1.0);
    GetParam().apply(file);
    EXPECT_TRUE(std::holds_alternative<std::string>(read_network(file.dump(), 3)))
        << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedNetwork,
    ::testing::Values(
        Damage{"not an object", [](json& f) { f = json::array(); }},
        Damage{"other activation", [](json& f) { f["activation"] = "relu"; }},
        Damage{"no activation", [](json& f) { f.erase("activation"); }},
        Damage{"keyed inputs", [](json& f) { f["inputLookup"] = true; }},
        Damage{"two layers",
               [](json& f) {
                   // Two sizes instead of three.
                   f["sizes"] = {3, 1};
               }},
        Damage{"inputs differ from the vocabulary", [](json& f) { f["sizes"][0] = 4; }},
        Damage{"two outputs", [](json& f) { f["sizes"][2] = 2; }},
        Damage{"no hidden neurons", [](json& f) { f["sizes"][1] = 0; }},
        Damage{"too many hidden neurons", [](json& f) { f["sizes"][1] = kMaxHiddenNeurons + 1; }},
        Damage{"negative size", [](json& f) { f["sizes"][1] = -2; }},
        Damage{"a hidden neuron missing", [](json& f) { f["layers"][1].erase("1"); }},
        Damage{"a hidden neuron renamed",
               [](json& f) {
                   // The layer keeps two members, so its size check passes; the neuron is refused
                   // only because key "1" is gone.
                   f["layers"][1]["x"] = f["layers"][1]["1"];
                   f["layers"][1].erase("1");
               }},
        Damage{"a weight missing", [](json& f) { f["layers"][1]["0"]["weights"].erase("2"); }},
        Damage{"a weight as text", [](json& f) { f["layers"][1]["0"]["weights"]["2"] = "0.5"; }},
        Damage{"a bias missing", [](json& f) { f["layers"][2]["0"].erase("bias"); }},
        Damage{"an output weight null",
               [](json& f) { f["layers"][2]["0"]["weights"]["1"] = nullptr; }},
        Damage{"the input layer of another size", [](json& f) { f["layers"][0].erase("0"); }},
        Damage{"the layers missing", [](json& f) { f.erase("layers"); }}),
    [](const auto& info) {
        // Parameter names in test names may hold only letters, digits and underscores, so every
        // other character becomes '_'.
        std::string name = info.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

TEST(Network, TextThatIsNotJsonOrNestsTooDeepIsRefused) {
    const std::string whole = network_file(3, 2, 1.0, 0.0, 1.0).dump();
    // Cases: a truncated document, an unterminated object, brackets nested far past depth 8, and
    // the empty text.
    for (const std::string& text :
         {whole.substr(0, whole.size() / 2), std::string("{\"sizes\": [326, 32, 1]"),
          std::string(100000, '[') + std::string(100000, ']'), std::string()}) {
        EXPECT_TRUE(std::holds_alternative<std::string>(read_network(text, 3)));
    }
}

TEST(Model, NeedsAVocabularyOfWordsThatFitsTheNetwork) {
    // A network that takes exactly two inputs.
    const std::string network = network_file(2, 2, 1.0, 0.0, 1.0).dump();
    // Two entries fit two inputs; an entry may hold several words.
    EXPECT_TRUE(std::holds_alternative<Model>(read_model(network, R"(["idiot", "go to hell"])")));
    // Refused: one or three entries (wrong count), an empty entry, a number, an object instead of
    // an array, truncated JSON, and an empty array.
    for (const char* vocabulary :
         {R"(["idiot"])", R"(["idiot", "a", "b"])", R"(["idiot", ""])", R"(["idiot", 3])",
          R"({"0": "idiot"})", "[\"idiot\", \"go to", "[]"}) {
        EXPECT_TRUE(std::holds_alternative<std::string>(read_model(network, vocabulary)))
            << vocabulary;
    }
}

}  // namespace
}  // namespace corvexa::content_check
