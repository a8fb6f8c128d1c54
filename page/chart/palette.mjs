// Colours: light or dark as the viewer's system is set. Text and labels at
// 4.5:1 or more against their background.

const palettes = {
  light: {
    background: '#ffffff', text: '#241f31', muted: '#5e5c64', grid: '#f0f0f0', border: '#c0bfbc',
    up: '#1b7a4b', down: '#c01c28', upVolume: 'rgba(27,122,75,0.45)', downVolume: 'rgba(192,28,40,0.45)',
    lines: ['#1c5fb8', '#a34700', '#5e5c64', '#613583', '#1b7a4b'], zero: '#77767b',
    warmUp: 'rgba(36,31,49,0.09)', averageWarmUp: 'rgba(36,31,49,0.045)',
  },
  dark: {
    background: '#16161d', text: '#e8e6ee', muted: '#b0aeb8', grid: '#26262f', border: '#4a4955',
    up: '#4cc38a', down: '#ff8f96', upVolume: 'rgba(76,195,138,0.45)', downVolume: 'rgba(255,143,150,0.45)',
    lines: ['#78aef8', '#ffa657', '#c0bfbc', '#c4a5f5', '#4cc38a'], zero: '#9a99a3',
    warmUp: 'rgba(255,255,255,0.10)', averageWarmUp: 'rgba(255,255,255,0.05)',
  },
};
export const darkQuery = () => window.matchMedia('(prefers-color-scheme: dark)');
export const paletteFor = (query) => query.matches ? palettes.dark : palettes.light;
