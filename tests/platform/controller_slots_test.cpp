// Controller discovery and the virtual button slots, on SDL's virtual joysticks.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <memory>
#include <vector>

#include "engine/memory/fatal_test_hook.h"
#include "engine/platform/input.h"

namespace {

struct Device {
  int axes, buttons, hats;
};

class ControllerSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    installThrowingFatalHook();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    input = std::make_unique<t_input>();
  }
  void TearDown() override {
    for (SDL_Joystick* s : handles) SDL_JoystickClose(s);
    input->closeController();
    for (int i = SDL_NumJoysticks() - 1; i >= 0; i--)
      if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  // Attaches the devices and opens each, so that their rest positions can be set before the
  // input opens and calibrates them.
  void attach(const std::vector<Device>& devices) {
    for (const Device& d : devices) {
      int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, d.axes, d.buttons, d.hats);
      ASSERT_GE(index, 0) << SDL_GetError();
      SDL_Joystick* s = SDL_JoystickOpen(index);
      ASSERT_NE(s, nullptr);
      handles.push_back(s);
    }
  }
  void start() {
    t_input::allowReinit();
    input->init();
  }
  void frame() {
    inputState = t_inputState{};
    input->updatePad();
  }
  std::vector<int> heldSlots() {
    std::vector<int> slots;
    for (int i = 0; i < MAX_PAD_BUTTONS; i++)
      if (inputState.padHeld[i]) slots.push_back(i);
    return slots;
  }

  std::unique_ptr<t_input> input;
  std::vector<SDL_Joystick*> handles;
};

TEST_F(ControllerSlots, HatsThenAxesThenButtons) {
  attach({{6, 11, 1}});
  start();
  ASSERT_EQ(input->pad.present, 1);
  ASSERT_EQ(input->joystick, handles[0]);
  frame();
  EXPECT_TRUE(heldSlots().empty());

  SDL_Joystick* s = handles[0];
  SDL_JoystickSetVirtualHat(s, 0, SDL_HAT_LEFTUP);
  SDL_JoystickSetVirtualAxis(s, 0, -32768);  // slot 4: axis 0 negative
  SDL_JoystickSetVirtualAxis(s, 1, 32767);   // slot 7: axis 1 positive
  SDL_JoystickSetVirtualAxis(s, 5, 20000);   // slot 15: the last axis positive
  SDL_JoystickSetVirtualButton(s, 0, 1);     // slot 16
  SDL_JoystickSetVirtualButton(s, 10, 1);    // slot 26
  frame();
  EXPECT_EQ(heldSlots(), (std::vector<int>{0, 3, 4, 7, 15, 16, 26}));
  for (int slot : {0, 3, 4, 7, 15, 16, 26}) EXPECT_EQ(inputState.padPressed[slot], 1) << slot;
  frame();
  EXPECT_EQ(heldSlots().size(), 7u);
  for (int i = 0; i < MAX_PAD_BUTTONS; i++) EXPECT_EQ(inputState.padPressed[i], 0) << i;

  SDL_JoystickSetVirtualAxis(s, 1, 13000);  // 0.397: inside the dead zone
  SDL_JoystickSetVirtualButton(s, 0, 0);
  frame();
  EXPECT_EQ(heldSlots(), (std::vector<int>{0, 3, 4, 15, 26}));
}

TEST_F(ControllerSlots, AxesAreMeasuredFromTheirRestOnlyWhenRestingAtAnEnd) {
  attach({{4, 10, 0}});
  SDL_Joystick* s = handles[0];
  SDL_JoystickSetVirtualAxis(s, 0, -32768);  // a trigger resting at its end
  SDL_JoystickSetVirtualAxis(s, 1, 1638);    // a stick resting slightly off centre (0.05)
  SDL_JoystickUpdate();
  start();
  ASSERT_EQ(input->pad.present, 1);
  frame();
  EXPECT_TRUE(heldSlots().empty());
  struct { int axis; Sint16 value; std::vector<int> slots; } table[] = {
      {0, -20000, {}},    // 0.39 of the way from its end
      {0, -19000, {1}},   // 0.42: the trigger's positive slot
      {0, 32767, {1}},
      {1, 13762, {3}},    // 0.42 from centre: the stick keeps its offset, no re-centring
      {1, 12800, {}},     // 0.39
      {1, -13762, {2}},
  };
  for (auto& t : table) {
    SDL_JoystickSetVirtualAxis(s, 0, -32768);
    SDL_JoystickSetVirtualAxis(s, 1, 1638);
    SDL_JoystickSetVirtualAxis(s, t.axis, t.value);
    frame();
    EXPECT_EQ(heldSlots(), t.slots) << "axis " << t.axis << " at " << t.value;
  }
}

TEST_F(ControllerSlots, DevicesTooSmallOrNeedingMoreThan32SlotsArePassedOver) {
  // Too few axes; then 3 hats and 11 axes, 34 slots before its buttons; then a usable one.
  attach({{3, 12, 0}, {11, 12, 3}, {4, 10, 1}});
  start();
  ASSERT_EQ(input->pad.present, 1);
  EXPECT_EQ(input->joystick, handles[2]);
  SDL_JoystickSetVirtualButton(handles[2], 9, 1);
  frame();
  EXPECT_EQ(heldSlots(), std::vector<int>{4 + 8 + 9});
}

TEST_F(ControllerSlots, OnlyAnOversizedDeviceMeansNoController) {
  attach({{11, 12, 3}});
  std::string fatal = fatalTextOf([&] { start(); });
  EXPECT_EQ(fatal, "<no fatal error>");
  EXPECT_EQ(input->pad.present, 0);
  EXPECT_EQ(input->joystick, nullptr);
  frame();
  EXPECT_TRUE(heldSlots().empty());
}

TEST_F(ControllerSlots, ButtonsBeyond32SlotsAreDropped) {
  // 2 hats and 8 axes fill 24 slots; only 8 of its 20 buttons fit.
  attach({{8, 20, 2}});
  start();
  ASSERT_EQ(input->pad.present, 1);
  for (int b = 0; b < 20; b++) SDL_JoystickSetVirtualButton(handles[0], b, 1);
  frame();
  std::vector<int> expected;
  for (int slot = 24; slot < 32; slot++) expected.push_back(slot);
  EXPECT_EQ(heldSlots(), expected);
}

}  // namespace
