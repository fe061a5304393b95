#include "app/channel_actions.h"

#include "base/app_state.h"
#include "base/numbers.h"
#include "link/serial_link.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "ui/colours.h"
#include "ui/control_ids.h"
#include "ui/texts.h"
#include "ui/view.h"

namespace {

// The controls, keys and record of one channel.
struct ChannelControls {
  int32_t freqEdit;
  int32_t setButton;
  int32_t onButton;
  int32_t formButtons[4];
  const char* freqKey;
  const char* formKey;
  ChannelState* state;
};

const ChannelControls& channelControls(int channel) {
  static const ChannelControls channels[2] = {
      {FreqEdit1, SetButton1, OnButton1, {Form1Button1, Form1Button2, Form1Button3, Form1Button4},
       settingKey(SettingKey::CurFreq1), settingKey(SettingKey::Form1), &appState.Channel1},
      {FreqEdit2, SetButton2, OnButton2, {Form2Button1, Form2Button2, Form2Button3, Form2Button4},
       settingKey(SettingKey::CurFreq2), settingKey(SettingKey::Form2), &appState.Channel2},
  };
  return channels[channel == 1 ? 0 : 1];
}

void applyChannel(int channel);

void readFieldIntoFreq(const ChannelControls& c) {
  c.state->Freq = low32(parseNumber(getFieldText(c.freqEdit)));
}

void setFrequencyFromField(int channel) {
  readFieldIntoFreq(channelControls(channel));
  applyChannel(channel);
}

void showSwitchedState(const ChannelControls& c, bool on) {
  setFieldTextColour(c.freqEdit, on ? kOnTextColour : kOffTextColour);
  setButtonCaption(c.onButton, on ? TEXT_OFF : TEXT_ON);
}

void switchChannel1() {
  const ChannelControls& c = channelControls(1);
  if (getToggleState(c.onButton) == 1) {
    readFieldIntoFreq(c);
    applyChannel(1);
    showSwitchedState(c, true);
  } else {
    // Switching off sends nothing and leaves the field's text as it is.
    showSwitchedState(c, false);
  }
}

void switchChannel2() {
  // Channel 2 shows its new state first, and applies in both directions: on
  // the way off this puts the last applied value back into the field.
  const ChannelControls& c = channelControls(2);
  const bool on = getToggleState(c.onButton) == 1;
  if (on) readFieldIntoFreq(c);
  showSwitchedState(c, on);
  applyChannel(2);
}

void chooseWaveform(int channel, int k) {
  const ChannelControls& c = channelControls(channel);
  if (getToggleState(c.formButtons[k - 1]) != 1) return;  // released: no waveform chosen
  for (int other = 1; other <= 4; ++other) {
    if (other != k) setToggleState(c.formButtons[other - 1], 0);
  }
  writeSetting(c.formKey, formatNumber(k));
}

}  // namespace

void dispatchControlEvent(int32_t control) {
  switch (control) {
    case SetButton1: setFrequencyFromField(1); break;
    case SetButton2: setFrequencyFromField(2); break;
    case OnButton1: switchChannel1(); break;
    case OnButton2: switchChannel2(); break;
    case Form1Button1: case Form1Button2: case Form1Button3: case Form1Button4:
      chooseWaveform(1, control - Form1Button1 + 1);
      break;
    case Form2Button1: case Form2Button2: case Form2Button3: case Form2Button4:
      chooseWaveform(2, control - Form2Button1 + 1);
      break;
    default:
      break;  // the fields, captions, frames and the logo get no reaction
  }
}

void dispatchFieldEnter(int32_t field) {
  for (int channel = 1; channel <= 2; ++channel) {
    if (channelControls(channel).freqEdit == field) setFrequencyFromField(channel);
  }
}

namespace {

// Records the channel's Freq and waveform in the settings store, shows Freq in
// the channel's field and, while the channel is switched on, sends it.
void applyChannel(int channel) {
  const ChannelControls& c = channelControls(channel);
  writeSetting(c.freqKey, formatNumber(c.state->Freq));
  for (int k = 1; k <= 4; ++k) {
    if (getToggleState(c.formButtons[k - 1]) == 1) {
      writeSetting(c.formKey, formatNumber(k));
      break;
    }
  }
  setFieldText(c.freqEdit, formatNumber(c.state->Freq));
  if (getToggleState(c.onButton) == 1) sendFrequency(channel, c.state->Freq);
}

}  // namespace

void selectWaveform(int channel) {
  const ChannelControls& c = channelControls(channel);
  const int32_t form = c.state->Form;
  const int down = form >= 1 && form <= 4 ? form : 1;
  for (int k = 1; k <= 4; ++k) setToggleState(c.formButtons[k - 1], k == down ? 1 : 0);
}
