/*
 * Reads the training library's JSON for a network with inputs, one hidden layer and one output
 * neuron, and evaluates it. `read_network` checks the shape top-down: the activation, the lookup
 * flags, `sizes` against the vocabulary's input count, and the layer counts against `sizes`. It
 * then reads each hidden neuron and the output neuron through `read_neuron`. Hidden weights go
 * into one flat row-major vector, one row per neuron. Every refusal is a fixed reason string or a
 * neuron index, never text from the file. `evaluate` relies on the inputs being 0 or 1.
 */
#include "content_check/network.h"

#include <cmath>
#include <optional>

#include "base/bounded_json.h"

namespace corvexa::content_check {
namespace {

using json = nlohmann::json;

// The file is about 300 KB for 326 × 32 weights; a few MB leave room for larger vocabularies.
constexpr JsonLimits kNetworkLimits{.max_depth = 8, .max_bytes = 8U * 1024U * 1024U};

// Refuses non-numbers, and also NaN and infinities, so no bias or weight can poison every sum it
// enters.
std::optional<double> finite_number(const json& value) {
    if (!value.is_number()) {
        return std::nullopt;
    }
    const double number = value.get<double>();
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

// Only unsigned JSON numbers pass, so a negative or fractional size is refused. The caller has
// already checked that `sizes` has three elements, so `at` stays in range.
std::optional<std::size_t> size_at(const json& sizes, std::size_t index) {
    const json& value = sizes.at(index);
    if (!value.is_number_unsigned()) {
        return std::nullopt;
    }
    return value.get<std::size_t>();
}

// Reads neuron `key` of `layer`: its bias, and its weights keyed "0" to count - 1 appended to
// `weights`. False when any is missing or not a finite number.
bool read_neuron(const json& layer, std::size_t key, std::size_t count, double& bias,
                 std::vector<double>& weights) {
    // Neurons are keyed by the decimal text of their index ("0", "1", ...). A neuron under any
    // other key counts as missing.
    const auto neuron = layer.find(std::to_string(key));
    if (neuron == layer.end() || !neuron->is_object()) {
        return false;
    }
    const auto read_bias = neuron->find("bias");
    const auto read_weights = neuron->find("weights");
    // The count must match exactly and every key from "0" to count - 1 must then be present.
    // Together these rule out both extra and missing weights.
    if (read_bias == neuron->end() || read_weights == neuron->end() || !read_weights->is_object() ||
        read_weights->size() != count) {
        return false;
    }
    const auto value = finite_number(*read_bias);
    if (!value) {
        return false;
    }
    bias = *value;
    // Weights are appended in key order. Because neurons are read in order, neuron j's weights
    // occupy [j × count, (j + 1) × count) of the flat vector.
    for (std::size_t i = 0; i < count; ++i) {
        const auto weight = read_weights->find(std::to_string(i));
        if (weight == read_weights->end()) {
            return false;
        }
        const auto number = finite_number(*weight);
        if (!number) {
            return false;
        }
        weights.push_back(*number);
    }
    return true;
}

double sigmoid(double sum) {
    // For a very negative sum, `exp` overflows to infinity and the result is 0 rather than NaN.
    return 1.0 / (1.0 + std::exp(-sum));
}

}  // namespace

std::variant<Network, std::string> read_network(std::string_view text, std::size_t inputs) {
    const auto parsed = parse_untrusted_json(text, kNetworkLimits);
    if (!parsed || !parsed->is_object()) {
        return std::string("not JSON, or too large");
    }
    const json& file = *parsed;
    // The empty-string default makes a missing activation fail the same way as a different one.
    if (file.value("activation", std::string()) != "sigmoid") {
        return std::string("activation is not sigmoid");
    }
    // A missing lookup flag counts as false; a flag set to true means keyed inputs or outputs,
    // which are refused.
    if (file.value("inputLookup", false) || file.value("outputLookup", false)) {
        return std::string("keyed inputs or outputs");
    }
    const auto sizes = file.find("sizes");
    if (sizes == file.end() || !sizes->is_array() || sizes->size() != 3) {
        return std::string("sizes is not three layers");
    }
    const auto input_count = size_at(*sizes, 0);
    const auto hidden_count = size_at(*sizes, 1);
    const auto output_count = size_at(*sizes, 2);
    // Comparing an empty optional with a number is always unequal, so a negative or non-integer
    // input or output size is refused here too. Hidden neurons must number from 1 to
    // `kMaxHiddenNeurons`.
    if (input_count != inputs || !hidden_count || *hidden_count == 0 ||
        *hidden_count > kMaxHiddenNeurons || output_count != 1U) {
        return std::string("sizes do not fit the vocabulary");
    }
    const auto layers = file.find("layers");
    // Only the input layer's member count is checked; its contents are never read.
    if (layers == file.end() || !layers->is_array() || layers->size() != 3 ||
        !layers->at(0).is_object() || layers->at(0).size() != inputs ||
        !layers->at(1).is_object() || layers->at(1).size() != *hidden_count ||
        !layers->at(2).is_object() || layers->at(2).size() != 1) {
        return std::string("layers do not match sizes");
    }

    Network network;
    network.inputs = inputs;
    network.hidden = *hidden_count;
    // Resized rather than reserved, so `read_neuron` can write each bias through a reference into
    // the vector.
    network.hidden_biases.resize(network.hidden);
    network.hidden_weights.reserve(network.hidden * inputs);
    for (std::size_t j = 0; j < network.hidden; ++j) {
        if (!read_neuron(layers->at(1), j, inputs, network.hidden_biases[j],
                         network.hidden_weights)) {
            return "hidden neuron " + std::to_string(j) + " is incomplete";
        }
    }
    network.output_weights.reserve(network.hidden);
    // The output neuron is keyed "0" and takes one weight per hidden neuron.
    if (!read_neuron(layers->at(2), 0, network.hidden, network.output_bias,
                     network.output_weights)) {
        return std::string("the output neuron is incomplete");
    }
    return network;
}

double evaluate(const Network& network, std::span<const std::uint8_t> inputs) {
    // Inputs are 0 or 1 and mostly 0: sum the weights of the inputs that are on.
    std::vector<std::size_t> on;
    // Bounded by both sizes: extra inputs are ignored, and inputs past the end of a short span
    // count as off.
    for (std::size_t i = 0; i < inputs.size() && i < network.inputs; ++i) {
        if (inputs[i] != 0) {
            on.push_back(i);
        }
    }
    double output_sum = network.output_bias;
    for (std::size_t j = 0; j < network.hidden; ++j) {
        // Hidden neuron j's weights start at j × inputs in the flat vector.
        const double* weights = network.hidden_weights.data() + j * network.inputs;
        double sum = network.hidden_biases[j];
        for (const std::size_t i : on) {
            sum += weights[i];
        }
        // Worked example: take 3 inputs and 2 hidden neurons, each with bias -2 and weights 2, and
        // an output bias of -1 with weights 1.5. Inputs {1,0,1} give each hidden neuron a sum of
        // 2. The output sum is then -1 + 2 × 1.5 × sigmoid(2).
        output_sum += network.output_weights[j] * sigmoid(sum);
    }
    return sigmoid(output_sum);
}

}  // namespace corvexa::content_check
