// The content check's network: inputs, one hidden layer and one output neuron, all sigmoid, in the
// JSON form its training library writes (`sizes`, `layers` keyed "0", "1", ..., `activation`).
// Reading is bounded (size and nesting of the text, the number of neurons) and checks every
// neuron's bias and weights, so a damaged file is refused whole rather than run half-read.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvexa::content_check {

struct Network {
    std::size_t inputs = 0;
    std::size_t hidden = 0;
    std::vector<double> hidden_biases;   // one per hidden neuron
    std::vector<double> hidden_weights;  // hidden × inputs, a hidden neuron's weights together
    double output_bias = 0;
    std::vector<double> output_weights;  // one per hidden neuron
};

// The most hidden neurons a network file may declare.
inline constexpr std::size_t kMaxHiddenNeurons = 1024;

// The network of `text`, which must take exactly `inputs` inputs; otherwise why not (no values
// from the file in it).
[[nodiscard]] std::variant<Network, std::string> read_network(std::string_view text,
                                                              std::size_t inputs);

// The output neuron's value for `inputs` (each 0 or 1, as many as the network takes).
[[nodiscard]] double evaluate(const Network& network, std::span<const std::uint8_t> inputs);

enum class Verdict { Allow, Deny };

// "deny" only above one half: exactly 0.5 allows.
[[nodiscard]] constexpr Verdict verdict_of(double output) {
    return output > 0.5 ? Verdict::Deny : Verdict::Allow;
}

}  // namespace corvexa::content_check
