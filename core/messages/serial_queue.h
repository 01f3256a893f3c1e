// Runs asynchronous steps one after another on the loop: a step takes its turn and holds it
// until the turn object goes; later steps wait, in the order they asked.
#pragma once

#include <memory>

#include "base/executor.h"
#include "base/task.h"

namespace corvexa::messages {

class SerialQueue {
  public:
    class Turn {
      public:
        Turn() = default;
        explicit Turn(std::shared_ptr<void> held) : held_(std::move(held)) {}

      private:
        std::shared_ptr<void> held_;  // releases the turn when the last copy goes
    };

    explicit SerialQueue(LoopExecutor loop);

    // Completes when every earlier turn has ended.
    Task<Turn> take_turn();

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace corvexa::messages
